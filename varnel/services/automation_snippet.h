#pragma once

#include "foundation/json.h"

#include <QString>

#include <optional>

namespace varnel::services {

// A saved piece of text to insert into pages later.
struct AutomationSnippet {
  QString id{};
  QString name{};
  QString text{};
  // The page the text came from.
  std::optional<QString> sourceUrl{};

  foundation::Json toJson() const;
  static AutomationSnippet fromJson(const foundation::Json& json);
};

}  // namespace varnel::services
