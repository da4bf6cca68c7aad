#pragma once

#include "varnel_platform/share_sheet.h"

namespace varnel::platform {

// Linux desktops have no share sheet an application can hand text to: every share is refused, and
// the caller tells the user so.
class SystemShareSheet final : public ShareSheet {
 public:
  QCoro::Task<bool> shareText(QString text, QString subject) override;
};

}  // namespace varnel::platform
