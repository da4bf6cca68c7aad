#pragma once

#include "varnel_platform/url_launcher.h"

namespace varnel::platform {

// QDesktopServices, which on Linux asks xdg-open (from xdg-utils) to pick the handler. A mail link is
// refused when the desktop names no mail program.
class SystemUrlLauncher final : public UrlLauncher {
 public:
  QCoro::Task<bool> openUrl(QUrl url) override;
};

}  // namespace varnel::platform
