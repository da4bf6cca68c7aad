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
    // Small capitals, which no normalisation turns into letters of the basic alphabet
    {u'ᴀ', u'a'},
    {u'ʙ', u'b'},
    {u'ᴄ', u'c'},
    {u'ᴅ', u'd'},
    {u'ᴇ', u'e'},
    {u'ꜰ', u'f'},
    {u'ɢ', u'g'},
    {u'ʜ', u'h'},
    {u'ɪ', u'i'},
    {u'ᴊ', u'j'},
    {u'ᴋ', u'k'},
    {u'ʟ', u'l'},
    {u'ᴍ', u'm'},
    {u'ɴ', u'n'},
    {u'ᴏ', u'o'},
    {u'ᴘ', u'p'},
    {u'ꞯ', u'q'},
    {u'ʀ', u'r'},
    {u'ꜱ', u's'},
    {u'ᴛ', u't'},
    {u'ᴜ', u'u'},
    {u'ᴠ', u'v'},
    {u'ᴡ', u'w'},
    {u'ᴢ', u'z'},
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

// Characters that draw nothing and are letters or symbols to Unicode, so they would split a word that
// should be read whole: the Hangul fillers (U+3164 and U+FFA0 decompose to U+1160), the Braille blank and
// the Khmer inherent vowels.
bool isFiller(char32_t u) { return u == 0x115F || u == 0x1160 || u == 0x2800 || u == 0x17B4 || u == 0x17B5; }

QString folded(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (qsizetype i = 0; i < decomposed.size(); ++i) {
    const QChar c = decomposed.at(i);
    // Whole code points: invisible tag characters lie outside the first plane.
    if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
      const char32_t u = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
      if (QChar::category(u) != QChar::Other_Format) out.append(decomposed.mid(i, 2));
      ++i;
      continue;
    }
    if (c.category() == QChar::Other_Format || isDroppedMark(c) || isFiller(c.unicode())) continue;
    out.append(lookAlike(c.toCaseFolded()));
  }
  return out;
}

// What may stand between two letters of a word that is spelt out: up to five spaces, dots, dashes or
// other signs ("p a s s", "p.a.s.s", "pass - word", "p   a   s   s").
const QString kGap = QStringLiteral("[^\\p{L}\\p{N}]{0,5}");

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
// The languages people browse in most, written as their users write them; accents and other marks
// are dropped in the text as here.
constexpr const char16_t* kPhrases[] = {
    // English and Hinglish
    u"password", u"passwd", u"pasword", u"paasword", u"passwrd", u"paswrd", u"passward", u"pasward", u"paswd",
    u"passcode", u"passphrase", u"credential", u"one time code", u"one time pin", u"verification code",
    u"security code", u"authentication code", u"auth code", u"login code", u"sms code", u"2fa code",
    u"mfa code", u"backup code", u"recovery code", u"access code", u"recovery phrase", u"recovery key",
    u"seed phrase", u"secret phrase", u"secret key", u"private key", u"mnemonic phrase", u"card number",
    u"card verification", u"atm pin", u"upi pin", u"card pin", u"bank pin", u"login details",
    u"sign in details", u"gupt code", u"gupt shabd", u"gupt number",
    // German, French, Spanish, Portuguese, Italian, Dutch, Polish, Turkish, Indonesian, Vietnamese
    u"passwort", u"kennwort", u"geheimzahl", u"bestatigungscode", u"sicherheitscode", u"verifizierungscode",
    u"mot de passe", u"code de verification", u"code de securite", u"code confidentiel", u"contrasena",
    u"codigo de verificacion", u"codigo de seguridad", u"senha", u"codigo de seguranca",
    u"codice di verifica", u"wachtwoord", u"verificatiecode", u"beveiligingscode", u"hasło",
    u"kod weryfikacyjny", u"sifre", u"dogrulama kodu", u"kata sandi", u"kode verifikasi", u"mat khau",
    u"ma xac minh",
    // Russian, Arabic
    u"пароль", u"код подтверждения", u"كلمة المرور", u"كلمة السر", u"رمز التحقق", u"رمز التأكيد"};
// Short words, matched whole (a plural too): "spin" or "secretary" name no secret.
constexpr const char16_t* kWords[] = {u"otp",  u"mpin", u"tpin",  u"pwd",    u"pw",      u"cvv",     u"cvc",
                                      u"cvv2", u"cvc2", u"token", u"secret", u"api key", u"card no", u"пин"};
// Hindi, in Devanagari.
constexpr const char16_t* kDevanagariPhrases[] = {
    u"पासवर्ड",       u"पासकोड",    u"पासफ़्रेज़",        u"कूटशब्द",      u"वन टाइम कोड", u"सत्यापन कोड",
    u"वेरिफिकेशन कोड", u"सुरक्षा कोड", u"सिक्योरिटी कोड", u"कार्ड नंबर",   u"कार्ड नम्बर",   u"कार्ड संख्या",
    u"गुप्त कोड",      u"गुप्त शब्द",   u"गुप्त संख्या",      u"रिकवरी फ़्रेज़", u"क्रेडेंशियल"};
constexpr const char16_t* kDevanagariWords[] = {u"ओटीपी", u"एमपिन", u"सीवीवी", u"टोकन"};
// Chinese, Japanese and Korean, written without spaces between words: matched anywhere.
constexpr const char16_t* kUnspacedPhrases[] = {u"密码",       u"密碼",     u"验证码",     u"驗證碼",
                                                u"パスワード", u"暗証番号", u"認証コード", u"確認コード",
                                                u"비밀번호",   u"인증번호", u"인증 코드"};

// What a secret's name may describe without asking for the secret itself: "password manager", "OTP
// settings page", "PIN pad". Only spaces or a dash may stand between, so "Your password? Reset ..."
// still asks.
const QString kDescribed = QStringLiteral(
    "[\\s_-]{1,2}(?:manager|managers|management|reset|recovery|settings?|page|policy|policies|rules|"
    "requirements|strength|generator|apps?|link|button|menu|options?|section|tab|help|article|guide|"
    "features?|pad|prices?|protection|change|lock)(?!\\p{L})");
// "Pin" as a verb: pin this tab, pin it.
const QString kPinned =
    QStringLiteral("[\\s]{1,2}(?:this|that|these|those|the|it|them|a|an|my|our|your|his|her|its)(?!\\p{L})");

const Regex& secretWords() {
  static const Regex pattern(
      [] {
        const QString start = QStringLiteral("(?<!\\p{L})");
        const QString wordEnd = QStringLiteral("s?(?!\\p{L})");
        const QString devanagariStart = QStringLiteral("(?<![\\p{L}\\p{M}])");
        const QString devanagariEnd = QStringLiteral("(?![\\p{L}\\p{M}])");
        const QString phraseNotDescribing = QStringLiteral("(?!\\p{L}*") + kDescribed + u')';
        const QString wordNotDescribing = QStringLiteral("(?!") + kDescribed + u')';
        QStringList phrases;
        for (const char16_t* phrase : kPhrases) phrases.append(spelled(phrase));
        QStringList words;
        for (const char16_t* word : kWords) words.append(spelled(word));
        QStringList alternatives{
            start + QStringLiteral("(?:") + phrases.join(u'|') + u')' + phraseNotDescribing,
            start + QStringLiteral("(?:") + words.join(u'|') + u')' + wordEnd + wordNotDescribing};
        for (const char16_t* phrase : kDevanagariPhrases)
          alternatives.append(devanagariStart + spelled(phrase));
        for (const char16_t* word : kDevanagariWords) {
          alternatives.append(devanagariStart + spelled(word) + devanagariEnd);
        }
        for (const char16_t* phrase : kUnspacedPhrases) alternatives.append(spelled(phrase));
        // A PIN, but not the postal "PIN code" a delivery question asks for, nor pinning a tab.
        alternatives.append(start + spelled(u"pin") + wordEnd + QStringLiteral("(?!") + kGap +
                            spelled(u"code") + QStringLiteral(")(?!") + kPinned + QStringLiteral(")") +
                            wordNotDescribing);
        alternatives.append(devanagariStart + spelled(u"पिन") + devanagariEnd + QStringLiteral("(?!") + kGap +
                            spelled(u"कोड") + QLatin1Char(')'));
        // A code that was texted, mailed or shown by an authenticator, or one of so many digits: "the code
        // we just texted you", "the 6-digit code".
        alternatives.append(QStringLiteral(
            "(?<!\\p{L})code(?!\\p{L})[^.?!\\n]{0,40}(?<!\\p{L})(?:text|texted|sms|sent|e-?mailed|messaged|"
            "authenticator)(?!\\p{L})"));
        alternatives.append(QStringLiteral(
            "(?<![\\p{L}\\p{N}])(?:\\d|one|two|three|four|five|six|seven|eight)[\\s-]?digits?[\\s-]{1,2}"
            "(?:code|pin)(?!\\p{L})"));
        return alternatives.join(QLatin1Char('|'));
      }(),
      u"u");
  return pattern;
}

}  // namespace

bool SecretWords::named(const QString& text) { return secretWords().test(folded(text)); }

}  // namespace varnel::security
