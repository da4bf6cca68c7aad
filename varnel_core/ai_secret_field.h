#pragma once

#include "foundation/json.h"

#include <QString>

#include <optional>

namespace varnel {

// A field of the task's page where the answer to the agent's question may belong: one for a password, a
// one-time code or a payment card, which the user may fill on the device instead of answering the AI, or
// the frame of another site on a page for signing in or paying, which only the user can fill.
struct AiSecretField {
  static inline const QString kPassword = QStringLiteral("password");
  static inline const QString kCode = QStringLiteral("one-time code");
  static inline const QString kCard = QStringLiteral("card");
  static inline const QString kOtherSite = QStringLiteral("other site");

  // One of the kinds above.
  QString kind{};
  // The page's own words for the field ("Password", "One-time code"), shown as plain text; may be empty.
  QString label{};
  // The most characters it takes: its maximum length, or the number of boxes of a row of one-character
  // boxes; 0 where the page sets no limit.
  int maxLength = 0;

  // Whether the browser can type into it: the frame of another site is out of its reach.
  bool fillable() const { return kind != kOtherSite; }

  foundation::Json toMap() const;
  // Nothing for a value that is not an object or has no kind.
  static std::optional<AiSecretField> fromMap(const foundation::Json& map);
};

}  // namespace varnel
