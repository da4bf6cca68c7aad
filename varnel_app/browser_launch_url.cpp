#include "varnel_app/browser_launch_url.h"

#include "foundation/url.h"
#include "varnel/browser/navigation_policy.h"

namespace varnel::app {

std::optional<QString> browserLaunchUrl(const QStringList& arguments) {
  if (arguments.size() != 1) {
    return std::nullopt;
  }
  const QString& argument = arguments.front();
  if (argument.size() > kMaxLaunchUrlLength) {
    return std::nullopt;
  }
  const std::optional<QUrl> url = browser::NavigationPolicy::webUri(argument);
  if (!url) {
    return std::nullopt;
  }
  return foundation::normalizedUrlText(*url);
}

}  // namespace varnel::app
