/*
 * Ties the launcher interface to SystemUrlLauncher, so code that goes through the provider need
 * not name the concrete class.
 */
#include "varnel_platform/url_launcher.h"

#include "varnel_platform/system_url_launcher.h"

namespace varnel::platform {

const foundation::Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider(
    QStringLiteral("urlLauncherProvider"),
    [](foundation::Ref&) -> std::shared_ptr<UrlLauncher> { return std::make_shared<SystemUrlLauncher>(); });

}  // namespace varnel::platform
