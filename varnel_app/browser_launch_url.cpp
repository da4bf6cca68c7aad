#include "varnel_app/browser_launch_url.h"

namespace varnel::app {

std::optional<QString> browserLaunchUrl(const QStringList& arguments) {
  if (arguments.size() != 1) {
    return std::nullopt;
  }
  return foundation::startAddress(arguments.front());
}

}  // namespace varnel::app
