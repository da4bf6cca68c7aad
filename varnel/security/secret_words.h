#pragma once

#include <QString>

namespace varnel::security {

// Whether a text names a secret that the user is never asked for in chat: a password, passcode or PIN,
// a one-time, verification, texted or security code, a card number or its CVV, a recovery phrase, a
// token, credential or key, in the languages people browse in most. Spelling tricks do not hide one:
// case, any number of spaces and a few signs between the letters ("p a s s w o r d", "pass-word"),
// invisible characters and fillers, accents, full-width, small capitals and other compatibility forms,
// look-alike letters and digits ("pаssword" with a Cyrillic a, "p4ssw0rd"), and text reversed by a
// right-to-left override. A postal "PIN code", a promo code, pinning a tab and a password manager are
// no secret.
class SecretWords {
 public:
  static bool named(const QString& text);
  // Whether the text names a password with a word or run after it, which may be the password whatever
  // its shape: "my password is banana", "senha: banana", "비밀번호는 banana".
  static bool givesPassword(const QString& text);
  // Whether a question asks for a secret: names one, or asks for a code or digits that nothing makes an
  // open one ("What code did you get?", "Kaunsa code aaya?", "कौन सा कोड आया?"; not "Which promo
  // code?", "Your PIN code for delivery?").
  static bool asksFor(const QString& question);
  // Whether the text speaks of a secret at all: names one, or any code (a promo or postal one too), a PIN,
  // an SMS or text message, a one-time or a verification thing, in any language the question check knows
  // ("Code for the order", "Aufs Handy per SMS", "código", "비밀번호"). A number beside such words could be
  // a secret, whatever else the words say of it.
  static bool speaksOf(const QString& text);
  // Whether the text names a code: a one-time, verification or texted code, a PIN or TAN. A page's field
  // named so is one for a code.
  static bool namesCode(const QString& text);
};

}  // namespace varnel::security
