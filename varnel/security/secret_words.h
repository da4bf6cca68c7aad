#pragma once

#include <QString>

namespace varnel::security {

// Whether a text names a secret that the user is never asked for in chat: a password, passcode or PIN,
// a one-time, verification or security code, a card number or its CVV, a recovery phrase, a token,
// credential or key, in English, Hindi or Hinglish. Spelling tricks do not hide one: case, spaces and
// punctuation between the letters ("p a s s w o r d", "pass-word"), invisible characters, accents,
// full-width and other compatibility forms, and look-alike letters and digits ("pаssword" with a
// Cyrillic a, "p4ssw0rd"). A postal "PIN code" is no secret.
class SecretWords {
 public:
  static bool named(const QString& text);
};

}  // namespace varnel::security
