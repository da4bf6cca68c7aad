/*
 * Builds a JavaScript promise that loads one address through an Image element and settles to a
 * word for the outcome.
 */
#include "varnel/browser/image_check_script.h"

#include <nlohmann/json.hpp>

namespace varnel::browser {

QString ImageCheckScript::forUrl(const QString& url) {
  // The address goes in last, so a "%20" or "%1" within it is not taken for a placeholder, and as
  // a JSON string, so quotes and backslashes stay inside the script's literal.
  return QStringLiteral(
             "new Promise(function (resolve) {"
             "  var image = new Image();"
             "  var timer = setTimeout(function () { resolve('failed'); }, %1);"
             "  image.onload = function () {"
             "    clearTimeout(timer);"
             "    resolve(image.naturalWidth > 0 ? 'loaded' : 'failed');"
             "  };"
             "  image.onerror = function () { clearTimeout(timer); resolve('failed'); };"
             "  image.src = %2;"
             "})")
      .arg(kSeconds * 1000)
      .arg(QString::fromStdString(nlohmann::ordered_json(url.toStdString()).dump()));
}

}  // namespace varnel::browser
