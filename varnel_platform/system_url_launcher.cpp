#include "varnel_platform/system_url_launcher.h"

#include <QDesktopServices>

namespace varnel::platform {

QCoro::Task<bool> SystemUrlLauncher::openUrl(QUrl url) { co_return QDesktopServices::openUrl(url); }

}  // namespace varnel::platform
