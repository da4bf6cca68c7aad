#pragma once

#include <QString>

namespace varnel::security {

// Replies to the agent that look like a secret, whatever question they answer and in whatever language
// they are written: no list of a question's words can tell every way a site or a person asks for a
// password, so the reply is judged by its shape too. A secret is a word that mixes letters with digits
// or signs ("Hunter3-SECRET-88", "p@ssword"), a code of 4 to 8 digits of any script, alone or in groups
// ("482913", "48 29 13", "48-29-13"), a card number in groups of any kind ("4111.1111.1111.1111"), or a
// wallet's recovery phrase (a reply of exactly 12 or 24 plain words, or 12 or more words of the recovery word
// list in a row, however joined). Web and mail addresses, dates, prices and ranges are no secret. A password
// of letters alone has no shape: the question's words and the page's own fields guard it.
class SecretShapes {
 public:
  static constexpr const char16_t* kReplacement = u"[REDACTED]";

  // The reply with each secret replaced by kReplacement, a recovery phrase whole.
  static QString replaced(const QString& reply);
};

}  // namespace varnel::security
