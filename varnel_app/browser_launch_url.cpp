/*
 * Reads the program's start arguments through the foundation parser and passes on the address it
 * found.
 */
#include "varnel_app/browser_launch_url.h"

namespace varnel::app {

std::optional<QString> browserLaunchUrl(const QStringList& arguments) {
  return foundation::readStartArguments(arguments).address;
}

}  // namespace varnel::app
