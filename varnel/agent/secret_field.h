#pragma once

#include "foundation/json.h"

#include <QString>

#include <optional>

namespace varnel::agent {

// The page's own field for a secret that the user is asked for: one for a password (its type), a
// one-time code (autocomplete "one-time-code", a row of four to eight one-character boxes, or named as
// a code in any language the question check knows: "Engångskod", "SMS-TAN", "PIN"), a payment card
// (autocomplete "cc-…", or named as a card's number, code or expiry) or any other secret the question
// check knows by name, taken for a password ("Wachtwoord" on a field that shows what is typed).
struct SecretField {
  // Its place among the fields AgentPage::findSecretFields listed.
  int index = 0;
  // "password", "one-time code" or "card", as the reply box names it.
  QString kind;

  // The first such field of those findSecretFields listed; none when the page has none.
  static std::optional<SecretField> firstOf(const foundation::Json& found);
};

}  // namespace varnel::agent
