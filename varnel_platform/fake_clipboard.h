#pragma once

#include "varnel_platform/clipboard.h"

namespace varnel::platform {

// A clipboard of its own, so tests neither read nor overwrite the desktop's.
class FakeClipboard final : public Clipboard {
 public:
  QString text() const override { return text_; }
  void setText(const QString& text) override { text_ = text; }

 private:
  QString text_;
};

}  // namespace varnel::platform
