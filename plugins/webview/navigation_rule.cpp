#include "plugins/webview/navigation_rule.h"

namespace plugins::webview {

bool isAllowedTopLevelUrl(const QUrl& url) {
  if (!url.isValid()) {
    return false;
  }
  const QString scheme = url.scheme().toLower();
  if (scheme == u"http" || scheme == u"https") {
    const int port = url.port(scheme == u"http" ? 80 : 443);
    return !url.host().isEmpty() && url.userInfo().isEmpty() && port >= 1 && port <= 65535 &&
           !url.path(QUrl::FullyEncoded).contains(u"%00");
  }
  if (scheme == u"blob") {
    return true;
  }
  return url.toString() == u"about:blank";
}

}  // namespace plugins::webview
