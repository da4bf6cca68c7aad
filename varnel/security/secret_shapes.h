#pragma once

#include <QString>

namespace varnel::security {

// Replies to the agent that look like a secret, whatever question they answer and in whatever language
// they are written: no list of a question's words can tell every way a site or a person asks for a
// password, so the reply is judged by its shape too. A secret is a word that mixes letters with digits
// or signs ("Hunter3-SECRET-88", "p@ssword"), a code of 4 to 8 digits, alone or as two groups of three
// ("482913", "482 913"), or a reply of exactly 12 or 24 plain words (a wallet's recovery phrase). Web
// and mail addresses are no secret; card numbers are the redactor's.
class SecretShapes {
 public:
  static constexpr const char16_t* kReplacement = u"[REDACTED]";

  // The reply with each secret replaced by kReplacement, a recovery phrase whole.
  static QString replaced(const QString& reply);
};

}  // namespace varnel::security
