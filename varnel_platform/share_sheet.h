#pragma once

#include "foundation/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace varnel::platform {

// The desktop's sheet for handing a text (a link) to another application.
class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  // True when the desktop took the text; false when it has no sheet or refused.
  virtual QCoro::Task<bool> shareText(QString text, QString subject) = 0;
};

// The desktop's share sheet; tests put a FakeShareSheet in its place.
extern const foundation::Provider<std::shared_ptr<ShareSheet>> shareSheetProvider;

}  // namespace varnel::platform
