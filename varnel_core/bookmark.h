#pragma once

#include "foundation/time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace varnel {

struct BookmarkChanges {
  std::optional<QString> title{};
  std::optional<QString> folderId{};
};

struct Bookmark {
  // Decimal milliseconds since the epoch at creation (see newMillisId).
  QString id{};
  QString url{};
  QString title{};
  // The folder name as the user typed it; absent when none was given.
  std::optional<QString> folderId{};
  foundation::Time createdAt{};

  // The id, URL and creation time are kept; a folder cannot be cleared through a copy.
  Bookmark copyWith(const BookmarkChanges& changes) const;

  nlohmann::ordered_json toJson() const;
  // Strict: "id", "url", "title" must be text and "createdAt" a time; otherwise FormatError.
  static Bookmark fromJson(const nlohmann::ordered_json& json);
};

}  // namespace varnel
