#pragma once

#include "foundation/provider_container.h"

#include <QCoroTask>
#include <QUrl>

#include <memory>

namespace varnel::platform {

// Hands a URL (a web address, a mail link or a local file) to the desktop's handler for it.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // True when the desktop reports that it started a handler; false when it refused or failed.
  virtual QCoro::Task<bool> openUrl(QUrl url) = 0;
};

// The desktop's launcher; tests put a FakeUrlLauncher in its place.
extern const foundation::Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider;

}  // namespace varnel::platform
