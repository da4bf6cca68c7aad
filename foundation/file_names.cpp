#include "foundation/file_names.h"

#include "foundation/clock.h"

#include <algorithm>
#include <iterator>
#include <utility>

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

bool isShapeable(char32_t u) {
  switch (QChar::category(u)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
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
  if (looksLikeSeparator(u)) return true;
  return u < 0x80 && kSeparatorsAndWildcards.contains(QChar(u));
}

// Every unsafe code point as one "_".
QString withUnsafeReplaced(const QString& name) {
  QString safe;
  safe.reserve(name.size());
  bool afterShapeable = false;
  for (qsizetype i = 0; i < name.size();) {
    char32_t u = name.at(i).unicode();
    qsizetype width = 1;
    if (QChar::isHighSurrogate(u) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
      u = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
      width = 2;
    }
    if (isUnsafeInFileName(u, afterShapeable)) {
      safe.append(u'_');
      afterShapeable = false;
    } else {
      safe.append(QStringView(name).mid(i, width));
      afterShapeable = isShapeable(u);
    }
    i += width;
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
  QString safe = withUnsafeReplaced(name);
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
