#pragma once

#include "foundation/provider_container.h"

#include <QString>

#include <memory>
#include <optional>

namespace varnel::app {

// A sentence the first run leaves for the browser to tell once it opens: onboarding ends the moment
// "Set as default" works, before anything on it could say so.
class FirstRunNotice {
 public:
  void leave(QString text) { text_ = std::move(text); }
  // The sentence, once.
  std::optional<QString> take() { return std::exchange(text_, std::nullopt); }

 private:
  std::optional<QString> text_;
};

// Shared by onboarding and the browser that follows it in the same container.
extern const foundation::Provider<std::shared_ptr<FirstRunNotice>> firstRunNoticeProvider;

}  // namespace varnel::app
