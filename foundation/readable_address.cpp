#include "foundation/readable_address.h"

#include "foundation/utf8.h"

#include <QByteArray>

#include <algorithm>
#include <iterator>
#include <optional>

namespace foundation {

namespace {

// Characters that read as a slash, a backslash or a dot, or show nothing at all, though they are none
// of these: shown, they would make one address look like another.
constexpr char32_t kMisleading[] = {
    // slashes
    0x0337, 0x0338, 0x1735, 0x2044, 0x2215, 0x2571, 0x27CB, 0x29F8, 0x2F03, 0x3033, 0xFF0F,
    // backslashes
    0x20E5, 0x2216, 0x2572, 0x27CD, 0x29F5, 0x29F9, 0xFE68, 0xFF3C,
    // dots
    0x0589, 0x06D4, 0x0701, 0x0702, 0x2024, 0x2025, 0x2026, 0x2E3C, 0x3002, 0xA4F8, 0xA60E, 0xFE52, 0xFF0E,
    0xFF61,
    // the braille blank, a letter that shows nothing
    0x2800};

struct Range {
  char32_t first;
  char32_t last;
};

// Characters a font draws as nothing, whatever their category: fillers that count as letters, variation
// selectors and other marks a text shows no trace of. Shown, "vs%EF%B8%8F.html" would read "vs.html".
constexpr Range kDrawnAsNothing[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},  {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},  {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},  {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}};

bool staysEscaped(char32_t character) {
  switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      break;
  }
  return std::ranges::find(kMisleading, character) != std::end(kMisleading) ||
         std::ranges::any_of(kDrawnAsNothing,
                             [character](Range r) { return character >= r.first && character <= r.last; });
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

}  // namespace

QString readableAddress(const QString& encoded, const std::function<bool(char32_t)>& drawable) {
  QString shown;
  shown.reserve(encoded.size());
  qsizetype at = 0;
  while (at < encoded.size()) {
    int escapes = 0;
    const std::optional<QString> character = characterAt(encoded, at, escapes);
    const char32_t code = character ? character->toUcs4().value(0) : 0;
    if (character && !staysEscaped(code) && (!drawable || drawable(code))) {
      shown += *character;
      at += 3 * escapes;
    } else {
      shown += encoded[at];
      ++at;
    }
  }
  return shown;
}

}  // namespace foundation
