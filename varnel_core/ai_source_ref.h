#pragma once

#include "foundation/json.h"

#include <QString>

#include <optional>

namespace varnel {

// A page an assistant answer drew on.
struct AiSourceRef {
  QString title{};
  QString url{};
  // May be empty; displayDomain then falls back to the address's host.
  QString domain{};

  // The domain, or the URL's host with its first "www." removed; empty when the URL does not parse.
  QString displayDomain() const;

  foundation::Json toMap() const;
  // Nothing for a value that is not an object or has no URL; an empty title becomes the URL.
  static std::optional<AiSourceRef> fromMap(const foundation::Json& map);
};

}  // namespace varnel
