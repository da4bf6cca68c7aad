#pragma once

#include <QString>

namespace varnel::security {

// What a reply to the agent's question, or a message to the assistant, is written beside.
struct ReplySetting {
  // The question it answers; empty for a message.
  QString question{};
  // It answers the agent's question, rather than starting something new.
  bool answersQuestion = false;
  // Just before, the agent asked for a secret or a sign-in: a task ended on one.
  bool secretAskedBefore = false;
  // The page holds a field for a secret, or a part the browser cannot see into.
  bool pageSecretField = false;
  bool pageUnseen = false;
};

// Whether a reply waits for the user's choice ("Send as typed", "Type into the page instead", "Edit")
// before it leaves for the AI. Holding an ordinary answer costs a click, letting a secret leave costs the
// account: where the two meet, it waits.
//
// - A run shaped like a code or a password waits unless the reply's own words name it as an ordinary
//   quantity, which nothing does while the reply, the question or the page speaks of a secret
//   (SecretShapes).
// - A run after a password's name waits whatever its shape: "my password is banana", "senha: banana"
//   (SecretWords::givesPassword).
// - After a question for a secret, or on a page with a field for one, any answer waits.
// - A reply shaped like a password (one run of eight or more characters, no space) waits after a question
//   for a secret, beside a field for one, or where the page holds a part the browser cannot see into.
// - A reply the redactor would change waits, so that what leaves is what the user saw.
class ReplyCheck {
 public:
  static bool holds(const QString& reply, const ReplySetting& setting);
  // One run of eight or more characters with no space: "Sommerwind", "hunter2hunter2".
  static bool isPasswordShaped(const QString& reply);
  // The text with its links in the form they leave in, shortened as the redactor shortens them, or only
  // encoded.
  static QString withLinksAsSent(const QString& text, bool shortened = true);
};

}  // namespace varnel::security
