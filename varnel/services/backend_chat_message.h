#pragma once

#include <QString>

#include <optional>

namespace varnel::services {

// One message of a chat sent to the optional backend: its role ("user", "assistant", "system") and text.
struct BackendChatMessage {
  QString role;
  std::optional<QString> content;
};

}  // namespace varnel::services
