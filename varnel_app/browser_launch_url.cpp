#include "varnel_app/browser_launch_url.h"

#include "foundation/url.h"
#include "varnel/browser/navigation_policy.h"

namespace varnel::app {

namespace {

// Qt 6.4's own normalisation turns "/a/./b/../c" into "/a//c": the dot segments are removed here first,
// by the standard's algorithm, on the encoded path.
QString removeDotSegments(const QString& path) {
  const QStringList input = path.split(QLatin1Char('/'));
  QStringList output;
  for (qsizetype i = 0; i < input.size(); ++i) {
    const QString& segment = input[i];
    const bool last = i == input.size() - 1;
    if (segment == QLatin1String(".") || segment == QLatin1String("..")) {
      // The first entry is the empty text before the leading slash: ".." never climbs above the root.
      if (segment == QLatin1String("..") && output.size() > 1) {
        output.removeLast();
      }
      if (last) {
        output.append(QString());
      }
    } else {
      output.append(segment);
    }
  }
  return output.join(QLatin1Char('/'));
}

}  // namespace

std::optional<QString> browserLaunchUrl(const QStringList& arguments) {
  if (arguments.size() != 1) {
    return std::nullopt;
  }
  const QString& argument = arguments.front();
  if (argument.size() > kMaxLaunchUrlLength) {
    return std::nullopt;
  }
  std::optional<QUrl> url = browser::NavigationPolicy::webUri(argument);
  if (!url) {
    return std::nullopt;
  }
  url->setPath(removeDotSegments(url->path(QUrl::FullyEncoded)), QUrl::TolerantMode);
  return foundation::normalizedUrlText(*url);
}

}  // namespace varnel::app
