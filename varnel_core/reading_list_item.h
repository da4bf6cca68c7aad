#pragma once

#include "foundation/time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace varnel {

struct ReadingListItemChanges {
  std::optional<bool> isRead{};
  std::optional<foundation::Time> readAt{};
  // Wins over readAt: marking an entry unread drops its read time.
  bool clearReadAt = false;
};

// One page saved for later.
struct ReadingListItem {
  QString id{};
  QString url{};
  QString title{};
  foundation::Time addedAt{};
  bool isRead = false;
  // Present only while the entry is marked read.
  std::optional<foundation::Time> readAt{};

  ReadingListItem copyWith(const ReadingListItemChanges& changes) const;

  nlohmann::ordered_json toJson() const;
  // Lenient: unusable times and missing texts take defaults; only a missing or non-text "id" or a
  // value of the wrong JSON type fails with FormatError.
  static ReadingListItem fromJson(const nlohmann::ordered_json& json);
};

}  // namespace varnel
