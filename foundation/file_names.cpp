#include "foundation/file_names.h"

#include "foundation/clock.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace foundation {

namespace {

// Code points that draw nothing yet make two names differ, or reorder the text around them: soft
// hyphen, joiners, zero-width spaces, the bidirectional marks, embeddings, overrides and isolates,
// variation selectors, fillers and tags (Unicode's default-ignorable code points).
bool isDefaultIgnorable(char32_t u) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F},  {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
      {0x180B, 0x180F},   {0x200B, 0x200F},  {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
      {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},  {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
      {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}};
  return std::ranges::any_of(kRanges,
                             [u](const auto& range) { return u >= range.first && u <= range.second; });
}

// Joiners and variation selectors shape the character before them: Persian and Indic words and emoji
// sequences need them there. Anywhere else they only hide.
bool shapesPrevious(char32_t u) {
  return u == 0x200C || u == 0x200D || (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xE0100 && u <= 0xE01EF);
}

constexpr char32_t kEmojiPresentation = 0xFE0F;
constexpr char32_t kKeycap = 0x20E3;

// Letters of the alphabets that never join or take a variant: a joiner after one of them, or after a
// digit, shapes nothing and only makes "a\u200Db.exe" a name apart from "ab.exe".
bool isPlainAlphabetic(char32_t u) {
  switch (QChar::script(u)) {
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
      return true;
    default:
      return false;
  }
}

// Characters that draw as blank space yet are no space, so nothing shows that they are there.
bool isBlankGlyph(char32_t u) { return u == 0x2800; }

bool isBlank(char32_t u) { return QChar::isSpace(u) || isBlankGlyph(u) || isDefaultIgnorable(u); }

// A joiner or selector after one of these shapes it; after a mark, what the mark is drawn on decides.
bool isShapeable(char32_t u) {
  if (isPlainAlphabetic(u)) return false;
  switch (QChar::category(u)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
      return true;
    default:
      return false;
  }
}

bool isMark(char32_t u) {
  const QChar::Category category = QChar::category(u);
  return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
         category == QChar::Mark_Enclosing;
}

// Characters drawn like "/" or "\": "docs\u2044invoice.pdf" reads as a file in a folder "docs".
bool looksLikeSeparator(char32_t u) {
  static constexpr char32_t kLookAlikes[] = {0x1735, 0x2044, 0x2215, 0x2216, 0x2571, 0x2572, 0x27CB,
                                             0x27CD, 0x29F5, 0x29F8, 0x29F9, 0xFE68, 0xFF0F, 0xFF3C};
  return std::ranges::find(kLookAlikes, u) != std::end(kLookAlikes);
}

bool isUnsafeInFileName(char32_t u, bool afterShapeable) {
  static const QString kSeparatorsAndWildcards = QStringLiteral("\\/:*?\"<>|");
  if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return true;
  // Line and paragraph separators, and halves of pairs that have no other half.
  if (u == 0x2028 || u == 0x2029 || QChar::isSurrogate(u)) return true;
  if (isDefaultIgnorable(u)) return !(afterShapeable && shapesPrevious(u));
  if (looksLikeSeparator(u) || isBlankGlyph(u)) return true;
  return u < 0x80 && kSeparatorsAndWildcards.contains(QChar(u));
}

struct CodePoint {
  char32_t value;
  qsizetype at;
  qsizetype width;
};

std::vector<CodePoint> codePoints(const QString& name) {
  std::vector<CodePoint> points;
  points.reserve(static_cast<std::size_t>(name.size()));
  for (qsizetype i = 0; i < name.size();) {
    char32_t u = name.at(i).unicode();
    qsizetype width = 1;
    if (QChar::isHighSurrogate(u) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
      u = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
      width = 2;
    }
    points.push_back({u, i, width});
    i += width;
  }
  return points;
}

bool isBlankOrDot(char32_t u) { return u == U'.' || isBlank(u); }

// The name without the dots and blank characters at its end: spaces of any width, the Braille blank,
// invisible ones and dots there follow the extension unseen, so that "invoice.desktop\u3000" or
// "readme.desktop . " passes for no launcher, while the file it is written to is one.
QString withoutTrailingDotsAndBlanks(const QString& name) {
  const std::vector<CodePoint> points = codePoints(name);
  const auto last = std::ranges::find_if_not(points.rbegin(), points.rend(), isBlankOrDot, &CodePoint::value);
  return last == points.rend() ? QString() : name.left(last->at + last->width);
}

// The blank characters right before the last dot, [first, dot): wide, repeated or invisible spaces
// there push the real extension out of sight ("report.pdf\u3000.exe" shows as a document).
std::pair<std::size_t, std::size_t> blankRunBeforeExtension(const std::vector<CodePoint>& points) {
  const auto dot = std::ranges::find(points.rbegin(), points.rend(), U'.', &CodePoint::value);
  if (dot == points.rend()) return {0, 0};
  const std::size_t end = static_cast<std::size_t>(points.rend() - dot) - 1;
  std::size_t first = end;
  while (first > 0 && isBlank(points[first - 1].value)) --first;
  return {first, end};
}

// The emoji form of a keycap: a digit, "#" or "*", U+FE0F and the enclosing keycap.
bool isKeycapPresentation(const std::vector<CodePoint>& points, std::size_t i) {
  if (points[i].value != kEmojiPresentation || i == 0 || i + 1 >= points.size()) return false;
  const char32_t base = points[i - 1].value;
  const bool keyLabel = (base >= U'0' && base <= U'9') || base == U'#' || base == U'*';
  return keyLabel && points[i + 1].value == kKeycap;
}

// Every unsafe code point as one "_", and the blank run before the extension as one "_" too.
QString withUnsafeReplaced(const QString& name) {
  const std::vector<CodePoint> points = codePoints(name);
  const auto [runStart, runEnd] = blankRunBeforeExtension(points);
  QString safe;
  safe.reserve(name.size());
  bool afterShapeable = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const CodePoint& point = points[i];
    const bool inRun = i >= runStart && i < runEnd;
    if (inRun || (!isKeycapPresentation(points, i) && isUnsafeInFileName(point.value, afterShapeable))) {
      if (!inRun || i == runStart) safe.append(u'_');
      afterShapeable = false;
      continue;
    }
    safe.append(QStringView(name).mid(point.at, point.width));
    if (!isMark(point.value)) afterShapeable = isShapeable(point.value);
  }
  return safe;
}

QString millisecondsName() {
  return QStringLiteral("download_") + QString::number(Time::now().millisecondsSinceEpoch());
}

qsizetype utf8Length(QStringView text) { return text.toUtf8().size(); }

// The longest start of `text` within both limits that does not end between the halves of a pair.
QString cutTo(const QString& text, qsizetype units, qsizetype bytes) {
  qsizetype end = std::min(text.size(), units);
  if (end > 0 && end < text.size() && text.at(end - 1).isHighSurrogate()) --end;
  qsizetype used = utf8Length(QStringView(text).left(end));
  while (end > 0 && used > bytes) {
    const qsizetype step =
        end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate() ? 2 : 1;
    used -= utf8Length(QStringView(text).mid(end - step, step));
    end -= step;
  }
  return text.left(end);
}

// An extension that would leave the base no room at all counts as none. Four bytes hold any one
// character of the base.
bool extensionFits(const QString& extension) {
  return extension.size() < kMaxFileNameUnits && utf8Length(extension) <= kMaxFileNameBytes - 4;
}

}  // namespace

QString safeFileName(const QString& name) {
  QString safe = withUnsafeReplaced(withoutTrailingDotsAndBlanks(name));
  qsizetype dots = 0;
  while (dots < safe.size() && safe.at(dots) == u'.') ++dots;
  safe.remove(0, dots);
  if (safe.trimmed().isEmpty()) return millisecondsName();
  if (safe.size() <= kMaxFileNameUnits && utf8Length(safe) <= kMaxFileNameBytes) return safe;

  const qsizetype dot = safe.lastIndexOf(u'.');
  const QString extension = dot > 0 ? safe.mid(dot) : QString();
  if (extension.isEmpty() || !extensionFits(extension)) {
    return cutTo(safe, kMaxFileNameUnits, kMaxFileNameBytes);
  }
  const QString base =
      cutTo(safe.left(dot), kMaxFileNameUnits - extension.size(), kMaxFileNameBytes - utf8Length(extension));
  return base + extension;
}

}  // namespace foundation
