#pragma once

#include "foundation/json.h"
#include "varnel_core/ai_secret_field.h"

#include <QList>
#include <QString>

namespace varnel::agent {

// A field of the task's page that the user is asked for a secret may mean: one for a password (its
// type), a one-time code (autocomplete "one-time-code", a row of four to eight one-character boxes, or
// named as a code in any language the question check knows: "Engångskod", "SMS-TAN", "PIN"), a payment
// card (autocomplete "cc-…", or named as a card's number, code or expiry) or any other secret the question
// check knows by name, taken for a password ("Wachtwoord" on a field that shows what is typed). The frame
// of another site counts on a page for signing in or paying: the field may be inside it, out of the
// browser's reach.
struct SecretField {
  // Its place among the entries AgentPage::findSecretFields listed.
  int index = 0;
  AiSecretField field{};

  // Every such field of those findSecretFields listed that the user sees, in page order: a field off the
  // page, hidden, clipped, nearly transparent or lying over another site's frame is no field the user
  // could mean.
  static QList<SecretField> allOf(const foundation::Json& found);
  // Whether the page holds a field for a secret, seen or not, or any frame of another site, whose fields
  // the browser cannot see: a reply shaped like a secret may belong there.
  static bool holdsSecrets(const foundation::Json& found);
  // The places among `fields` of those the browser can type into that the question is about: the fields
  // it names by their own words, else those of the kind it names, else all of them, for the user to pick
  // from.
  static QList<int> meantBy(const QString& question, const QList<AiSecretField>& fields);
};

}  // namespace varnel::agent
