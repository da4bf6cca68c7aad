#pragma once

#include "foundation/json.h"
#include "varnel_core/ai_secret_field.h"

#include <QList>
#include <QString>

namespace varnel::agent {

// A field of the task's page that the user is asked for a secret may mean: one for a password (its
// type), a one-time code (autocomplete "one-time-code", a row of four to eight one-character boxes, named
// as a code in any language the question check knows: "Engångskod", "SMS-TAN", "PIN", or a numeric field
// whose words ask for a code: "Enter code"), a payment card (autocomplete "cc-…", or named as a card's
// number, code or expiry) or any other secret the question check knows by name, taken for a password
// ("Wachtwoord" on a field that shows what is typed). The frame of another site counts on a page for
// signing in or paying: the field may be inside it, out of the browser's reach.
class SecretField {
 public:
  // Every such field of those findSecretFields listed that is laid out with an area, in page order, and
  // the frame of another site on a page for signing in or paying.
  static QList<AiSecretField> allOf(const foundation::Json& found);
  // Whether the page holds a field for a secret, shown or not, and whether it holds any place the browser
  // cannot see into (a frame of another site, an object, an embed, a shadow root the page closed): a reply
  // may belong there. A page that could not be looked at (no listing) holds both.
  static AiPageSecrets secretsOf(const foundation::Json& found);
  // Whether words (a page's, a frame's, a task's) are of signing in or paying, in the languages the
  // question check knows best, Hindi and Hinglish among them.
  static bool namesSignInOrPayment(const QString& words);
};

}  // namespace varnel::agent
