#include "foundation/readable_address.h"

#include "foundation/delimiter_lookalikes.h"
#include "foundation/utf8.h"

#include <QByteArray>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/uspoof.h>
#include <unicode/utf16.h>

#include <array>
#include <optional>
#include <unordered_map>

namespace foundation {

namespace {

constexpr QChar kLeftToRightMark(0x200E);
// Marks drawn over the character before them (canonical combining class 1, Overlay): a long solidus
// through a letter reads as a slash.
constexpr int kOverlayClass = 1;
// The emoji of the supplementary planes ("😀", "🇫🇷") are pictures in every font that has them. Those of
// the first plane are older symbols ("❓", "➕", "❗") that many fonts draw as text, where they read as
// punctuation.
constexpr char32_t kFirstSupplementaryCharacter = 0x10000;

bool isRecommendedForIdentifiers(const UChar* text, int32_t length) {
  UErrorCode status = U_ZERO_ERROR;
  const USet* recommended = uspoof_getRecommendedSet(&status);
  return U_SUCCESS(status) && length > 0 && uset_containsAllCodePoints(recommended, text, length);
}

// Letters, marks and digits of the scripts in everyday use, as Unicode's identifier profile recommends
// them (ICU's recommended set), taken as they are or by their compatibility form ("ｂ" is "b"); and emoji
// that draw as pictures. Everything else may pass for a part of the address: punctuation and symbols
// whatever their shape ("·", "؟", "╲", "♯", "＆"), and the letters of scripts in limited use, among them
// a syllabic final drawn as a small slash ("ᐟ").
bool readsAsWordCharacter(char32_t character) {
  const auto code = static_cast<UChar32>(character);
  if (character >= kFirstSupplementaryCharacter && u_hasBinaryProperty(code, UCHAR_EMOJI_PRESENTATION)) {
    return true;
  }
  if ((U_GET_GC_MASK(code) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) == 0) return false;
  std::array<UChar, 2> text{};
  int32_t length = 0;
  U16_APPEND_UNSAFE(text.data(), length, code);
  if (isRecommendedForIdentifiers(text.data(), length)) return true;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* compatibility = unorm2_getNFKCInstance(&status);
  if (U_FAILURE(status)) return false;
  std::array<UChar, 32> form{};
  const int32_t formLength = unorm2_normalize(compatibility, text.data(), length, form.data(),
                                              static_cast<int32_t>(form.size()), &status);
  return U_SUCCESS(status) && isRecommendedForIdentifiers(form.data(), formLength);
}

// Besides what reads as something else, what draws as nothing (default-ignorable characters: fillers that
// count as letters, variation selectors) and marks drawn through the character before them.
bool staysEscapedAsWorkedOut(char32_t character) {
  const auto code = static_cast<UChar32>(character);
  return !readsAsWordCharacter(character) || u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
         u_getCombiningClass(code) == kOverlayClass || readsAsAddressDelimiter(character);
}

// Each character's answer is worked out once per thread: a library of addresses in one script asks about
// the same few dozen letters thousands of times, and each answer takes several of ICU's tables.
bool staysEscaped(char32_t character) {
  thread_local std::unordered_map<char32_t, bool> answers;
  const auto known = answers.find(character);
  if (known != answers.end()) return known->second;
  const bool escaped = staysEscapedAsWorkedOut(character);
  answers.emplace(character, escaped);
  return escaped;
}

bool isMark(char32_t character) {
  const QChar::Category category = QChar::category(character);
  return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
         category == QChar::Mark_Enclosing;
}

// Letters of right-to-left scripts, and the digits that take their direction from them.
bool isRightToLeft(char32_t character) {
  const QChar::Direction direction = QChar::direction(character);
  return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
}

// Upper-case hex only: a character from escapes in lower case would come back in upper case.
int upperHexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

int escapedByte(const QString& text, qsizetype at) {
  if (at + 2 >= text.size() || text[at] != u'%') return -1;
  const int high = upperHexValue(text[at + 1]);
  const int low = upperHexValue(text[at + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// How many bytes the UTF-8 sequence that `lead` starts holds; 0 for ASCII and for bytes no sequence
// starts with.
int sequenceLength(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The character the escapes at `at` encode, when they form one valid UTF-8 sequence past ASCII.
std::optional<QString> characterAt(const QString& text, qsizetype at, int& escapes) {
  escapes = sequenceLength(escapedByte(text, at));
  if (escapes == 0) return std::nullopt;
  QByteArray bytes;
  for (int n = 0; n < escapes; ++n) {
    const int byte = escapedByte(text, at + 3 * n);
    if (byte < 0) return std::nullopt;
    bytes += static_cast<char>(byte);
  }
  return decodeUtf8Strict(bytes);
}

enum class RightToLeft { shown, escaped };

// Whether the text ends in an escape ("%2F", "%e9"): a mark shown after it would sit on a hex digit.
bool endsInEscape(const QString& text) {
  const qsizetype size = text.size();
  const auto hex = [](QChar c) { return upperHexValue(c.toUpper()) >= 0; };
  return size >= 3 && text[size - 3] == u'%' && hex(text[size - 2]) && hex(text[size - 1]);
}

QString decoded(const QString& encoded, const std::function<bool(char32_t)>& drawable,
                RightToLeft rightToLeft) {
  QString shown;
  shown.reserve(encoded.size());
  qsizetype at = 0;
  while (at < encoded.size()) {
    int escapes = 0;
    const std::optional<QString> character = characterAt(encoded, at, escapes);
    if (!character) {
      shown += encoded[at];
      ++at;
      continue;
    }
    const char32_t code = character->toUcs4().value(0);
    const bool show = !staysEscaped(code) && (!drawable || drawable(code)) &&
                      !(isMark(code) && endsInEscape(shown)) &&
                      !(rightToLeft == RightToLeft::escaped && isRightToLeft(code));
    shown += show ? *character : encoded.mid(at, 3 * escapes);
    at += 3 * escapes;
  }
  return shown;
}

bool holdsRightToLeft(const QString& text) {
  for (qsizetype at = 0; at < text.size(); ++at) {
    char32_t code = text[at].unicode();
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(text[at], text[at + 1]);
      ++at;
    }
    if (isRightToLeft(code)) return true;
  }
  return false;
}

bool separatesSegments(QChar c) { return c == u'/' || c == u'?' || c == u'#' || c == u'&' || c == u'='; }

// Where what follows the scheme's "//" begins; 0 without a scheme.
qsizetype afterSchemeSlashes(const QString& text) {
  const qsizetype marker = text.indexOf(QStringLiteral("://"));
  if (marker <= 0) return 0;
  for (qsizetype at = 0; at < marker; ++at) {
    const QChar c = text[at];
    if (!(c.isLetterOrNumber() || c == u'+' || c == u'.' || c == u'-')) return 0;
  }
  return marker + 3;
}

}  // namespace

QString readableLetters(const QString& encoded, const std::function<bool(char32_t)>& drawable) {
  return decoded(encoded, drawable, RightToLeft::shown);
}

QString editableAddress(const QString& encoded, const std::function<bool(char32_t)>& drawable) {
  return decoded(encoded, drawable, RightToLeft::escaped);
}

QString readableAddress(const QString& encoded, const std::function<bool(char32_t)>& drawable) {
  return segmentsInOrder(readableLetters(encoded, drawable));
}

QString segmentsInOrder(const QString& readable) {
  if (!holdsRightToLeft(readable)) return readable;
  const qsizetype start = afterSchemeSlashes(readable);
  QString ordered = readable.left(start);
  ordered.reserve(readable.size() + 16);
  for (qsizetype at = start; at < readable.size(); ++at) {
    const QChar c = readable[at];
    if (separatesSegments(c)) {
      ordered += kLeftToRightMark;
      ordered += c;
      ordered += kLeftToRightMark;
    } else {
      ordered += c;
    }
  }
  return ordered;
}

}  // namespace foundation
