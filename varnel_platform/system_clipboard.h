#pragma once

#include "varnel_platform/clipboard.h"

namespace varnel::platform {

// QGuiApplication's clipboard (the desktop's regular clipboard, not the selection).
class SystemClipboard final : public Clipboard {
 public:
  QString text() const override;
  void setText(const QString& text) override;
};

}  // namespace varnel::platform
