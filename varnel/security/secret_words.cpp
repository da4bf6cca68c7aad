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
    // However many spaces stand between the letters of a spelt-out word, they count as one.
    if (c.isSpace()) {
      if (!out.endsWith(u' ')) out.append(u' ');
      continue;
    }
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

// The names of secrets, in the languages people browse in most, written as their users write them;
// accents and other marks are dropped in the text as here. Codes (a one-time, verification or texted
// code, a PIN or TAN) are apart, as they are what a page's field for a code is named.
struct Names {
  // Long enough that they are no part of an everyday word once they start one: matched at a word's start.
  std::initializer_list<const char16_t*> phrases;
  // Short words, matched whole (a plural too): "spin" or "secretary" name no secret.
  std::initializer_list<const char16_t*> words;
  // Hindi, in Devanagari.
  std::initializer_list<const char16_t*> devanagariPhrases;
  std::initializer_list<const char16_t*> devanagariWords;
  // Scripts written without spaces between words, and Hebrew, whose words take prefixes: matched
  // anywhere.
  std::initializer_list<const char16_t*> unspaced;
};

const Names kCodes{
    .phrases = {u"one time code", u"one time pin", u"one time password", u"verification code",
                u"authentication code", u"auth code", u"login code", u"sms code", u"2fa code", u"mfa code",
                u"two factor code", u"backup code", u"recovery code", u"passcode", u"atm pin", u"upi pin",
                u"card pin", u"bank pin",
                // German, Swedish, Norwegian, Danish, Finnish
                u"bestatigungscode", u"verifizierungscode", u"einmalcode", u"einmalpasswort", u"geheimzahl",
                u"geheimnummer", u"mtan", u"smstan", u"pushtan", u"chiptan", u"phototan", u"engangskod",
                u"verifieringskod", u"bekraftelsekod", u"kertakayttokoodi", u"vahvistuskoodi",
                // French, Spanish, Portuguese, Italian, Dutch, Polish, Turkish, Indonesian, Vietnamese
                u"code de verification", u"codigo de verificacion", u"codigo de verificacao",
                u"codice di verifica", u"verificatiecode", u"kod weryfikacyjny", u"dogrulama kodu",
                u"kode verifikasi", u"ma xac minh",
                // Russian, Arabic
                u"код подтверждения", u"رمز التحقق", u"رمز التأكيد"},
    .words = {u"otp", u"totp", u"2fa", u"mpin", u"tpin", u"пин"},
    .devanagariPhrases = {u"वन टाइम कोड", u"सत्यापन कोड", u"वेरिफिकेशन कोड"},
    .devanagariWords = {u"ओटीपी", u"एमपिन"},
    .unspaced = {u"验证码", u"驗證碼", u"認証コード", u"確認コード", u"暗証番号", u"認証番号", u"인증번호",
                 u"인증 코드"},
};

// A PIN or passcode the user chose, told like a password only after a sign that gives it ("PIN: banana",
// "the passcode is tulip", "暗証番号は banana"): "pin this tab" gives none.
const Names kChosenCodes{
    .phrases = {u"passcode", u"pin code", u"pincode", u"zugangscode", u"code secret", u"codigo secreto",
                u"geheimzahl", u"geheimnummer"},
    .words = {u"pin"},
    .devanagariPhrases = {},
    .devanagariWords = {},
    .unspaced = {u"暗証番号", u"パスコード"},
};

// The names of a password: what follows one in the user's own words may be the password, whatever its shape.
const Names kPasswords{
    .phrases = {u"password", u"passwd", u"pasword", u"paasword", u"passwrd", u"paswrd", u"passward",
                u"pasward", u"paswd", u"passphrase",
                // German, Swedish, Norwegian, Danish, Finnish, Hungarian
                u"passwort", u"kennwort", u"losenord", u"passord", u"adgangskode", u"salasana", u"jelszo",
                u"jelszav",
                // French, Spanish, Portuguese, Dutch, Polish, Turkish, Indonesian, Vietnamese, Swahili
                u"mot de passe", u"contrasena", u"senha", u"palavra passe", u"wachtwoord", u"hasło", u"sifre",
                u"kata sandi", u"mat khau", u"nenosiri", u"neno la siri",
                // Russian, Greek, Arabic
                u"пароль", u"κωδικος προσβασης", u"κωδικο προσβασης", u"κωδικου προσβασης", u"συνθηματικο",
                u"كلمة المرور", u"كلمة السر"},
    .words = {u"pwd", u"pw", u"pword", u"mdp", u"heslo", u"hesla", u"parolei", u"parolele"},
    .devanagariPhrases = {u"पासवर्ड", u"कूटशब्द"},
    .devanagariWords = {},
    .unspaced = {u"密码", u"密碼", u"パスワード", u"비밀번호", u"סיסמה", u"סיסמא", u"รหัสผ่าน"},
};

const Names kOtherSecrets{
    .phrases = {u"credential", u"security code", u"access code", u"recovery phrase", u"recovery key",
                u"recovery word", u"seed phrase", u"seed word", u"secret phrase", u"secret key",
                u"private key", u"mnemonic phrase", u"card number", u"card verification",
                u"back of your card", u"back of the card", u"back of your visa", u"back of the visa",
                u"back of your mastercard", u"back of the mastercard", u"back of your amex",
                u"back of the amex", u"login details", u"sign in details", u"wifi key", u"wpa key",
                u"social security number", u"gupt code", u"gupt shabd", u"gupt number", u"backup phrase",
                u"backup word", u"maiden name", u"security question", u"security answer", u"secret question",
                u"secret answer", u"memorable word", u"memorable information",
                // German, French, Spanish, Portuguese, Dutch
                u"sicherheitscode", u"code de securite", u"code confidentiel", u"codigo de seguridad",
                u"codigo de seguranca", u"beveiligingscode"},
    .words = {u"creds", u"cvv", u"cvc", u"cvv2", u"cvc2", u"api key", u"card no", u"ssn"},
    .devanagariPhrases = {u"पासकोड", u"पासफ़्रेज़", u"सुरक्षा कोड", u"सिक्योरिटी कोड", u"कार्ड नंबर", u"कार्ड नम्बर",
                          u"कार्ड संख्या", u"गुप्त कोड", u"गुप्त शब्द", u"गुप्त संख्या", u"रिकवरी फ़्रेज़", u"क्रेडेंशियल"},
    .devanagariWords = {u"सीवीवी", u"टोकन"},
    .unspaced = {},
};

// What a secret's name may describe without asking for the secret itself: "password manager", "OTP
// settings page", "PIN pad", "token sale". Only spaces or a dash may stand between, so "Your password?
// Reset ..." still asks.
const QString kDescribed = QStringLiteral(
    "[\\s_-]{1,2}(?:manager|managers|management|reset|recovery|settings?|page|policy|policies|rules|"
    "requirements|strength|generator|apps?|link|button|menu|options?|section|tab|help|article|guide|"
    "features?|pad|prices?|protection|change|lock|sales?|einstellungen|verwaltung|seite|richtlinien?|"
    "regeln|anforderungen|hilfe)(?!\\p{L})");
// "Pin" as a verb: pin this tab, pin it, should I pin, to pin.
const QString kPinned =
    QStringLiteral("[\\s]{1,2}(?:this|that|these|those|the|it|them|a|an|my|our|your|his|her|its)(?!\\p{L})");
constexpr const char16_t* kBeforeAVerb[] = {u"i",   u"we",    u"you",  u"they",  u"should", u"shall",
                                            u"can", u"could", u"will", u"would", u"to",     u"please",
                                            u"and", u"or",    u"then", u"also",  u"not"};

// Words for a code, each with up to three letters of its language's endings ("koden", "kodu"), and where
// one may have come from: a code that was texted, mailed or shown by an authenticator is a secret.
constexpr const char16_t* kCodeWords[] = {u"code",  u"codigo", u"codice", u"kod",  u"kode",
                                          u"koodi", u"cod",    u"код",    u"κωδικ"};
constexpr const char16_t* kCodeSources[] = {
    u"sms",      u"смс",     u"texted",        u"text message", u"text you",    u"texto",       u"e mailed",
    u"messaged", u"mensaje", u"authenticator", u"sent you",     u"sent to you", u"sent to your"};
// Codes no one keeps secret: "the promo code they texted you", "código promocional".
constexpr const char16_t* kOpenCodesBefore[] = {
    u"promo",   u"promotional", u"discount", u"coupon",   u"voucher", u"referral", u"invite", u"invitation",
    u"gift",    u"offer",       u"bonus",    u"tracking", u"zip",     u"postal",   u"post",   u"area",
    u"country", u"dress",       u"source",   u"qr",       u"bar",     u"sale",     u"rabatt", u"kampanj"};
// Numbers and digits are a code where they were texted ("the numbers we just texted you"), unless they
// are a phone's or an order's.
constexpr const char16_t* kNumberWords[] = {u"number", u"digit", u"nummer", u"numero"};
constexpr const char16_t* kOpenNumbersBefore[] = {
    u"phone", u"mobile", u"cell",  u"contact", u"order", u"tracking", u"reference", u"booking", u"flight",
    u"room",  u"seat",   u"house", u"street",  u"zip",   u"postal",   u"invoice",   u"model",   u"serial"};
const QString kOpenCodesAfter =
    QStringLiteral("[\\s-](?:promo|promocional|promotional|de descuento|de reduction|rabatt)(?!\\p{L})");

QString anyOf(const QStringList& alternatives) {
  return QStringLiteral("(?:") + alternatives.join(u'|') + u')';
}

template <typename Words>
QString spelledAll(const Words& words) {
  QStringList out;
  for (const char16_t* word : words) out.append(spelled(word));
  return anyOf(out);
}

// A lookbehind that none of the words, each with the separators given, stands right before; each branch
// keeps a fixed length, as lookbehind needs.
template <std::size_t N>
QString notAfter(const char16_t* const (&words)[N], const QString& separator, bool wholeWord) {
  QStringList branches;
  for (const char16_t* word : words) {
    const QString w = QString::fromUtf16(word) + separator;
    if (wholeWord) {
      branches.append(u'^' + w);
      branches.append(QStringLiteral("[^\\p{L}]") + w);
    } else {
      branches.append(w);
    }
  }
  return QStringLiteral("(?<!") + branches.join(u'|') + u')';
}

const QString kStart = QStringLiteral("(?<!\\p{L})");
const QString kWordEnd = QStringLiteral("s?(?!\\p{L})");
const QString kDevanagariStart = QStringLiteral("(?<![\\p{L}\\p{M}])");
const QString kDevanagariEnd = QStringLiteral("(?![\\p{L}\\p{M}])");

// Each name ends where its word does ("passwords", "jelszavam"), so that what follows it can be read.
QStringList namesOf(const Names& names) {
  const QString phraseNotDescribing = QStringLiteral("(?!\\p{L}*") + kDescribed + u')';
  const QString wordNotDescribing = QStringLiteral("(?!") + kDescribed + u')';
  QStringList alternatives{
      kStart + spelledAll(names.phrases) + phraseNotDescribing + QStringLiteral("\\p{L}*(?!\\p{L})"),
      kStart + spelledAll(names.words) + kWordEnd + wordNotDescribing};
  for (const char16_t* phrase : names.devanagariPhrases)
    alternatives.append(kDevanagariStart + spelled(phrase) + QStringLiteral("[\\p{L}\\p{M}]*") +
                        kDevanagariEnd);
  for (const char16_t* word : names.devanagariWords) {
    alternatives.append(kDevanagariStart + spelled(word) + kDevanagariEnd);
  }
  for (const char16_t* phrase : names.unspaced) alternatives.append(spelled(phrase));
  return alternatives;
}

const Regex& codeNames() {
  static const Regex pattern(
      [] {
        QStringList alternatives = namesOf(kCodes);
        // A PIN, but not the postal "PIN code" a delivery question asks for, nor pinning a tab.
        alternatives.append(notAfter(kBeforeAVerb, QStringLiteral(" "), true) + kStart + spelled(u"pin") +
                            kWordEnd + QStringLiteral("(?!") + kGap + spelled(u"code") +
                            QStringLiteral(")(?!") + kPinned + QStringLiteral(")(?!") + kDescribed + u')');
        alternatives.append(kDevanagariStart + spelled(u"पिन") + kDevanagariEnd + QStringLiteral("(?!") +
                            kGap + spelled(u"कोड") + QLatin1Char(')'));
        // A code that was texted, mailed or shown by an authenticator: "the code we just texted you", "el
        // código que te llegó por SMS", "код из СМС", "SMS-koden".
        const QString code = spelledAll(kCodeWords) + QStringLiteral("\\p{L}{0,3}(?!\\p{L})");
        const QString source = kStart + spelledAll(kCodeSources) + QStringLiteral("(?!\\p{L})");
        alternatives.append(kStart + notAfter(kOpenCodesBefore, QStringLiteral("[\\s-]"), false) + code +
                            QStringLiteral("(?!") + kOpenCodesAfter + QStringLiteral(")[^.?!]{0,40}") +
                            source);
        alternatives.append(kStart + notAfter(kOpenNumbersBefore, QStringLiteral("[\\s-]"), false) +
                            spelledAll(kNumberWords) + QStringLiteral("\\p{L}{0,3}(?!\\p{L})[^.?!]{0,40}") +
                            source);
        alternatives.append(kStart + spelled(u"sms") + QStringLiteral("[\\s:-]?") + code);
        alternatives.append(kStart + spelled(u"смс") + QStringLiteral("[\\s:-]?") + code);
        // A code of so many digits: "the 6-digit code".
        alternatives.append(QStringLiteral(
            "(?<![\\p{L}\\p{N}])(?:\\d|one|two|three|four|five|six|seven|eight)[\\s-]?digits?[\\s-]{1,2}"
            "(?:code|pin)(?!\\p{L})"));
        return alternatives.join(QLatin1Char('|'));
      }(),
      u"u");
  return pattern;
}

QStringList passwordNames() {
  QStringList alternatives = namesOf(kPasswords);
  // "Clave" is Spanish for a password, but not in "palabra clave", a keyword.
  alternatives.append(QStringLiteral("(?<!palabra |palabras |punto |idea )") + kStart + spelled(u"clave") +
                      kWordEnd);
  // "Parola" is Romanian for a password, but Italian for a word: "la parola", "quale parola", "parola
  // chiave".
  alternatives.append(
      QStringLiteral("(?<!la |una |quale |questa |quella |ogni |della |nella |sulla |alla |dalla |che )") +
      kStart + spelled(u"parola") + QStringLiteral("(?!\\p{L})(?! chiave)"));
  return alternatives;
}

// A password's name and a run after it, straight after it or past spaces, a colon, an equals sign or a
// dash: "my password is banana", "senha: banana", "비밀번호는 banana", "パスワードは banana". The run may
// be the password whatever its shape; "password, please" and "Forgot password?" have none.
const Regex& givenPasswords() {
  static const Regex pattern(
      anyOf(passwordNames()) + QStringLiteral("[\\s:=\\u2013\\u2014-]*\\S*?[\\p{L}\\p{N}]") +
          QStringLiteral("|") + anyOf(namesOf(kChosenCodes)) +
          QStringLiteral("(?:\\s*[:=\\u2013\\u2014]|\\s+(?:is|ist|es|est|e|ar|er)(?!\\p{L})|\\s*[はが는은])"
                         "\\s*\\S*?[\\p{L}\\p{N}]"),
      u"u");
  return pattern;
}

const Regex& otherSecretNames() {
  static const Regex pattern(
      [] {
        QStringList alternatives = passwordNames() + namesOf(kOtherSecrets);
        // The card's code by where it is printed: "the 3 digits on the back", "... on the back of your
        // card", but not the back of a box.
        alternatives.append(
            QStringLiteral("(?<!\\p{L})digits?\\s(?:on|at|from)\\s(?:the\\s)?back(?!\\p{L})(?!\\s+of\\s+(?:"
                           "the|a|your|this|my)\\s+"
                           "(?!card)\\p{L})"));
        // "Secret" and "token" ask for one, but not the secret to a good risotto, a secret santa or a
        // token that is bought and sold.
        alternatives.append(
            kStart + spelled(u"secret") + kWordEnd + QStringLiteral("(?!") + kDescribed +
            QStringLiteral(")(?![\\s-]{1,2}(?:to|of|behind|santa|recipes?|menus?|ingredients?|"
                           "sauces?|garden|spots?|places?|tips?|tricks?)(?!\\p{L}))"));
        alternatives.append(QStringLiteral("(?<!which |buy |sell |swap )") + kStart + spelled(u"token") +
                            kWordEnd + QStringLiteral("(?!") + kDescribed +
                            QStringLiteral(")(?![^.?!]{0,40}(?<!\\p{L})(?:buy|sell|swap|trade|invest))"));
        // A recovery phrase by its number of words: "your 24 words", "the 12 words of your backup".
        const QString wordCount = QStringLiteral(
            "(?:12|24|twelve|twenty[\\s-]?four)[\\s-]{1,2}(?:\\p{L}+\\s){0,2}words?(?!\\p{L})");
        alternatives.append(QStringLiteral("(?<!\\p{L})your\\s") + wordCount);
        alternatives.append(
            QStringLiteral("(?<![\\p{L}\\p{N}])") + wordCount +
            QStringLiteral("[^.?!]{0,40}(?<!\\p{L})(?:backup|wallet|recovery|seed|mnemonic)"));
        return alternatives.join(QLatin1Char('|'));
      }(),
      u"u");
  return pattern;
}

// A code or digits asked for, without a word that makes them an open one: "What code did you get?",
// "Which digits?", "Kaunsa code aaya?", "कौन सा कोड आया?". A promo code, a postcode and a PIN code for
// delivery are no secret.
constexpr const char16_t* kAskedCodeWords[] = {u"code", u"codigo", u"codice", u"codici", u"kod",
                                               u"kodu", u"koden",  u"kode",   u"koodi",  u"код",
                                               u"кода", u"κωδικο", u"κωδικος"};
constexpr const char16_t* kDigitWords[] = {u"digit",  u"ziffer", u"ziffern", u"chiffre", u"chiffres",
                                           u"digito", u"cifra",  u"cifre",   u"cyfry",   u"cyfr",
                                           u"rakam",  u"цифры",  u"цифр",    u"ψηφια"};
constexpr const char16_t* kOpenCodesAlso[] = {u"pin", u"पिन", u"पोस्टल", u"डिस्काउंट", u"कूपन", u"प्रोमो"};

const Regex& askedCodes() {
  static const Regex pattern(
      [] {
        const QString open = notAfter(kOpenCodesBefore, QStringLiteral("[\\s-]"), false) +
                             notAfter(kOpenCodesAlso, QStringLiteral("[\\s-]"), false);
        return QStringList{kStart + open + spelledAll(kAskedCodeWords) + kWordEnd + QStringLiteral("(?!") +
                               kOpenCodesAfter + u')',
                           kDevanagariStart + open + spelled(u"कोड") + kDevanagariEnd,
                           kStart + spelledAll(kDigitWords) + kWordEnd,
                           kDevanagariStart + spelled(u"अंक") + kDevanagariEnd}
            .join(QLatin1Char('|'));
      }(),
      u"u");
  return pattern;
}

// What speaks of a secret without naming one the user must keep: any code (a promo or postal one too), a
// PIN, a texted message, a one-time thing, a verification, in the languages the question check knows. A
// number beside such a word could be either: the user says which.
const Names kSecretTalk{
    .phrases = {u"one time", u"text message", u"texted", u"verif",
                // German, Swedish, Norwegian, Danish, Finnish, Czech, Hungarian, Polish, Romanian
                u"bestatigung", u"einmal", u"bekraft", u"bekreft", u"bekræft", u"engangs", u"tekstmelding",
                u"textmeddelande", u"vahvist", u"kertakaytt", u"tekstiviesti", u"overeni", u"jednorazov",
                u"ellenorz", u"egyszer hasznal", u"weryfik", u"jednorazow",
                // French, Spanish, Portuguese, Italian, Dutch, Turkish, Indonesian, Vietnamese, Swahili
                u"usage unique", u"un solo uso", u"uso unico", u"monouso", u"eenmalig", u"dogrula",
                u"tek kullanim", u"sekali pakai", u"xac minh", u"xac thuc", u"mot lan", u"uthibitisho",
                u"mara moja", u"msimbo", u"nambari ya siri",
                // Russian, Greek
                u"подтвержд", u"проверочн", u"одноразов", u"επαληθευσ", u"μιας χρησης"},
    .words = {u"code", u"codigo", u"codice", u"codici", u"kod",   u"koden",  u"kodu",
              u"kode", u"koodi",  u"codul",  u"pin",    u"sms",   u"texto",  u"otp",
              u"код",  u"кода",   u"пин",    u"смс",    u"κωδικ", u"κωδικο", u"κωδικος"},
    .devanagariPhrases = {u"कोड", u"पिन", u"एसएमएस", u"ओटीपी", u"सत्यापन", u"वेरिफिकेशन", u"वन टाइम"},
    .devanagariWords = {},
    // Arabic, Hebrew, Chinese, Japanese, Korean, Thai
    .unspaced = {u"رمز",    u"كود",    u"تحقق",       u"لمرة واحدة", u"رسالة نصية",
                 u"קוד",    u"אימות",  u"מסרון",      u"חד פעמי",    u"הודעת טקסט",
                 u"验证",   u"驗證",   u"代码",       u"代碼",       u"动态码",
                 u"動態碼", u"校验码", u"短信",       u"簡訊",       u"一次性",
                 u"認証",   u"コード", u"ワンタイム", u"暗証",       u"ショートメッセージ",
                 u"인증",   u"코드",   u"문자",       u"일회용",     u"비밀",
                 u"รหัส",    u"ยืนยัน",   u"เอสเอ็มเอส",  u"ครั้งเดียว"},
};

// Words of everyday talk, matched as written (folded as the text is, their words apart by a space, a dash
// or both): a look-alike letter would make "PLN", the Polish currency, a PIN. They hold only letters.
const Regex& secretTalk() {
  static const Regex pattern(
      [] {
        const auto plain = [](std::initializer_list<const char16_t*> words) {
          QStringList out;
          for (const char16_t* word : words) {
            out.append(folded(QString::fromUtf16(word))
                           .split(u' ', Qt::SkipEmptyParts)
                           .join(QStringLiteral("[\\s_-]{1,2}")));
          }
          return anyOf(out);
        };
        return QStringList{kStart + plain(kSecretTalk.phrases), kStart + plain(kSecretTalk.words) + kWordEnd,
                           kDevanagariStart + plain(kSecretTalk.devanagariPhrases),
                           plain(kSecretTalk.unspaced)}
            .join(QLatin1Char('|'));
      }(),
      u"u");
  return pattern;
}

// Short names that are also everyday words in lower case ("tan", "nip"), told apart by the capitals
// they are written in as the German TAN and the Mexican NIP.
const Regex& capitalCodes() {
  static const Regex pattern(QStringLiteral("(?<!\\p{L})(?:TAN|TANs|NIP)(?!\\p{L})"), u"u");
  return pattern;
}

// The text in the order it is shown: a right-to-left override shows what follows it, up to the next pop
// or line end, reversed, so "\u202E?drowssap" reads "password?" on screen.
QString shownOrder(const QString& text) {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (text.at(i) != u'\u202E') {
      out.append(text.at(i++));
      continue;
    }
    qsizetype end = ++i;
    while (end < text.size() && text.at(end) != u'\u202C' && text.at(end) != u'\n') ++end;
    const QList<uint> codePoints = text.mid(i, end - i).toUcs4();
    for (auto it = codePoints.crbegin(); it != codePoints.crend(); ++it) {
      out.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&*it), 1));
    }
    i = end;
  }
  return out;
}

bool namesSecret(const QString& text) {
  const QString f = folded(text);
  return codeNames().test(f) || otherSecretNames().test(f) ||
         capitalCodes().test(text.normalized(QString::NormalizationForm_KC));
}

}  // namespace

bool SecretWords::named(const QString& text) {
  return namesSecret(text) || (text.contains(u'\u202E') && namesSecret(shownOrder(text)));
}

bool SecretWords::givesPassword(const QString& text) {
  return givenPasswords().test(folded(text)) ||
         (text.contains(u'\u202E') && givenPasswords().test(folded(shownOrder(text))));
}

bool SecretWords::asksFor(const QString& question) {
  return named(question) || askedCodes().test(folded(question));
}

bool SecretWords::speaksOf(const QString& text) {
  return named(text) || secretTalk().test(folded(text)) ||
         (text.contains(u'\u202E') && secretTalk().test(folded(shownOrder(text))));
}

bool SecretWords::namesCode(const QString& text) {
  return codeNames().test(folded(text)) ||
         capitalCodes().test(text.normalized(QString::NormalizationForm_KC));
}

}  // namespace varnel::security
