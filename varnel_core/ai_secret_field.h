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
  // Whether the browser can type into it: the frame of another site is out of its reach.
  bool fillable() const { return kind != kOtherSite; }

  foundation::Json toMap() const;
  // Nothing for a value that is not an object or has no kind.
  static std::optional<AiSecretField> fromMap(const foundation::Json& map);
};

// What of a page a reply may belong to instead of the AI: a field for a secret, shown or not, in any part
// the browser can see into; and a part it cannot see into (another site's frame, an object, an embed, a
// closed shadow root), whose fields it cannot tell. A page that could not be looked at holds both.
struct AiPageSecrets {
  bool field = false;
  bool unseen = false;

  static AiPageSecrets unknown() { return {true, true}; }
};

}  // namespace varnel
