#pragma once

#include "foundation/time.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace varnel {

// One visit to a page.
struct HistoryEntry {
  // Decimal milliseconds since the epoch when the entry was made (see newMillisId).
  QString id{};
  QString url{};
  // As the page reported it.
  QString title{};
  foundation::Time visitedAt{};

  nlohmann::ordered_json toJson() const;
  // Strict: all four keys must be text and "visitedAt" a time; otherwise FormatError.
  static HistoryEntry fromJson(const nlohmann::ordered_json& json);
};

}  // namespace varnel
