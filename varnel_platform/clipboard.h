#pragma once

#include "foundation/provider_container.h"

#include <QString>

#include <memory>

namespace varnel::platform {

// The system clipboard, plain text only: nothing rich is ever put there or read back.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The clipboard's plain text; empty when it holds none.
  virtual QString text() const = 0;
  virtual void setText(const QString& text) = 0;
};

// The system clipboard; tests put a FakeClipboard in its place.
extern const foundation::Provider<std::shared_ptr<Clipboard>> clipboardProvider;

}  // namespace varnel::platform
