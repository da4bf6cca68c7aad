#include "varnel/security/secret_words.h"

#include "foundation/regex.h"

#include <QStringList>

#include <utility>

namespace varnel::security {

namespace {

using foundation::Regex;

// Letters of other scripts that pass for a Latin letter, as they are after case folding.
constexpr std::pair<char16_t, char16_t> kLookAlikes[] = {
    // Cyrillic
    {u'а', u'a'},
    {u'в', u'b'},
    {u'е', u'e'},
    {u'к', u'k'},
    {u'м', u'm'},
    {u'н', u'h'},
    {u'о', u'o'},
    {u'р', u'p'},
    {u'с', u'c'},
    {u'т', u't'},
    {u'у', u'y'},
    {u'х', u'x'},
    {u'ѕ', u's'},
    {u'і', u'i'},
    {u'ј', u'j'},
    {u'ԁ', u'd'},
    {u'ԛ', u'q'},
    {u'ԝ', u'w'},
    {u'һ', u'h'},
    {u'ӏ', u'l'},
    // Greek
    {u'α', u'a'},
    {u'β', u'b'},
    {u'ε', u'e'},
    {u'η', u'n'},
    {u'ι', u'i'},
    {u'κ', u'k'},
    {u'ν', u'v'},
    {u'ο', u'o'},
    {u'ρ', u'p'},
    {u'τ', u't'},
    {u'υ', u'u'},
    {u'χ', u'x'},
    {u'ω', u'w'},
    {u'ϲ', u'c'},
    // Latin letters outside the basic alphabet
    {u'ı', u'i'},
    {u'ȷ', u'j'},
    {u'ɑ', u'a'},
    {u'ɡ', u'g'},
    {u'ɩ', u'i'},
    {u'ʏ', u'y'},
};

QChar lookAlike(QChar c) {
  for (const auto& [from, to] : kLookAlikes) {
    if (c.unicode() == from) return QChar(to);
  }
  return c;
}

// Accents and other marks that sit on a letter without changing which letter it is; the Devanagari nukta
// is left out the same way, as words are written with and without it.
bool isDroppedMark(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
         (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xFE20 && u <= 0xFE2F) ||
         u == 0x093C;
}

QString folded(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    if (c.category() == QChar::Other_Format || isDroppedMark(c)) continue;
    out.append(lookAlike(c.toCaseFolded()));
  }
  return out;
}

// What may stand between two letters of a word that is spelt out: up to two spaces, dots, dashes or
// other signs ("p a s s", "p.a.s.s", "pass - word").
const QString kGap = QStringLiteral("[^\\p{L}\\p{N}]{0,2}");

// A letter together with the digits and signs written for it.
QString letterClass(QChar c) {
  switch (c.unicode()) {
    case u'a':
      return QStringLiteral("[a4@]");
    case u'b':
      return QStringLiteral("[b8]");
    case u'e':
      return QStringLiteral("[e3]");
    case u'g':
      return QStringLiteral("[g9]");
    case u'i':
      return QStringLiteral("[i1!|l]");
    case u'l':
      return QStringLiteral("[l1|i]");
    case u'o':
      return QStringLiteral("[o0]");
    case u's':
      return QStringLiteral("[s5$]");
    case u't':
      return QStringLiteral("[t7+]");
    case u'z':
      return QStringLiteral("[z2]");
    default:
      return QString(c);
  }
}

// A word or phrase as it is matched. The words below hold only letters, digits and spaces; a space marks
// where two words meet and the gap allowed between any two letters covers it.
QString spelled(const char16_t* word) {
  QStringList letters;
  for (const QChar c : folded(QString::fromUtf16(word))) {
    if (!c.isSpace()) letters.append(letterClass(c));
  }
  return letters.join(kGap);
}

// Long enough that they are no part of an everyday word once they start one: matched at a word's start.
constexpr const char16_t* kLatinPhrases[] = {u"password",
                                             u"passwd",
                                             u"pasword",
                                             u"paasword",
                                             u"passwrd",
                                             u"paswrd",
                                             u"passward",
                                             u"pasward",
                                             u"paswd",
                                             u"passcode",
                                             u"passphrase",
                                             u"credential",
                                             u"one time code",
                                             u"one time pin",
                                             u"verification code",
                                             u"security code",
                                             u"authentication code",
                                             u"auth code",
                                             u"login code",
                                             u"sms code",
                                             u"2fa code",
                                             u"mfa code",
                                             u"backup code",
                                             u"recovery code",
                                             u"access code",
                                             u"recovery phrase",
                                             u"recovery key",
                                             u"seed phrase",
                                             u"secret phrase",
                                             u"secret key",
                                             u"private key",
                                             u"mnemonic phrase",
                                             u"card number",
                                             u"card verification",
                                             u"atm pin",
                                             u"upi pin",
                                             u"card pin",
                                             u"bank pin",
                                             u"gupt code",
                                             u"gupt shabd",
                                             u"gupt number"};
// Short words, matched whole (a plural too): "spin" or "secretary" name no secret.
constexpr const char16_t* kLatinWords[] = {u"otp",  u"mpin", u"tpin",  u"pwd",    u"cvv",     u"cvc",
                                           u"cvv2", u"cvc2", u"token", u"secret", u"api key", u"card no"};
// Hindi, in Devanagari.
constexpr const char16_t* kDevanagariPhrases[] = {
    u"पासवर्ड",       u"पासकोड",    u"पासफ़्रेज़",        u"कूटशब्द",      u"वन टाइम कोड", u"सत्यापन कोड",
    u"वेरिफिकेशन कोड", u"सुरक्षा कोड", u"सिक्योरिटी कोड", u"कार्ड नंबर",   u"कार्ड नम्बर",   u"कार्ड संख्या",
    u"गुप्त कोड",      u"गुप्त शब्द",   u"गुप्त संख्या",      u"रिकवरी फ़्रेज़", u"क्रेडेंशियल"};
constexpr const char16_t* kDevanagariWords[] = {u"ओटीपी", u"एमपिन", u"सीवीवी", u"टोकन"};

const Regex& secretWords() {
  static const Regex pattern(
      [] {
        const QString latinStart = QStringLiteral("(?<!\\p{L})");
        const QString latinEnd = QStringLiteral("s?(?!\\p{L})");
        const QString devanagariStart = QStringLiteral("(?<![\\p{L}\\p{M}])");
        const QString devanagariEnd = QStringLiteral("(?![\\p{L}\\p{M}])");
        QStringList alternatives;
        for (const char16_t* phrase : kLatinPhrases) alternatives.append(latinStart + spelled(phrase));
        for (const char16_t* word : kLatinWords) alternatives.append(latinStart + spelled(word) + latinEnd);
        for (const char16_t* phrase : kDevanagariPhrases)
          alternatives.append(devanagariStart + spelled(phrase));
        for (const char16_t* word : kDevanagariWords) {
          alternatives.append(devanagariStart + spelled(word) + devanagariEnd);
        }
        // A PIN, but not the postal "PIN code" a delivery question asks for.
        alternatives.append(latinStart + spelled(u"pin") + latinEnd + QStringLiteral("(?!") + kGap +
                            spelled(u"code") + QLatin1Char(')'));
        alternatives.append(devanagariStart + spelled(u"पिन") + devanagariEnd + QStringLiteral("(?!") + kGap +
                            spelled(u"कोड") + QLatin1Char(')'));
        return alternatives.join(QLatin1Char('|'));
      }(),
      u"u");
  return pattern;
}

}  // namespace

bool SecretWords::named(const QString& text) { return secretWords().test(folded(text)); }

}  // namespace varnel::security
