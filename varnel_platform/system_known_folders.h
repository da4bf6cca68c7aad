#pragma once

#include "varnel_platform/known_folders.h"

namespace varnel::platform {

// QStandardPaths, read afresh on every call so a change of the user's folders counts at once.
class SystemKnownFolders final : public KnownFolders {
 public:
  std::optional<QString> downloads() const override;
  std::optional<QString> documents() const override;
};

}  // namespace varnel::platform
