#include "foundation/file_names.h"

#include "foundation/clock.h"

#include <algorithm>

namespace foundation {

namespace {

bool isUnsafeInFileName(QChar c) {
  static const QString kSeparatorsAndWildcards = QStringLiteral("\\/:*?\"<>|");
  const char16_t u = c.unicode();
  if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return true;
  // Line and paragraph separators, and the bidirectional marks, embeddings, overrides and isolates.
  if (u == 0x2028 || u == 0x2029 || u == 0x061C || u == 0x200E || u == 0x200F) return true;
  if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)) return true;
  return kSeparatorsAndWildcards.contains(c);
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
  QString safe = name;
  for (QChar& c : safe) {
    if (isUnsafeInFileName(c)) c = u'_';
  }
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
