#include "varnel_core/format_bytes.h"

namespace varnel {

namespace {

// bytes / unit rounded to `decimals` places, half away from zero, in integer arithmetic so that
// ties are exact (a double quotient can land a hair below the tie).
QString scaled(qint64 bytes, qint64 unit, int decimals, const char* suffix) {
  const qint64 scale = decimals == 1 ? 10 : 100;
  const qint64 whole = bytes / unit;
  const qint64 rest = bytes % unit;
  const qint64 rounded = whole * scale + (2 * rest * scale + unit) / (2 * unit);
  const QString fraction = QString::number(rounded % scale).rightJustified(decimals, u'0');
  return QStringLiteral("%1.%2 %3").arg(rounded / scale).arg(fraction, QLatin1String(suffix));
}

}  // namespace

QString formatBytes(qint64 bytes) {
  constexpr qint64 kKb = 1024;
  constexpr qint64 kMb = kKb * 1024;
  constexpr qint64 kGb = kMb * 1024;
  if (bytes < kKb) return QStringLiteral("%1 B").arg(bytes);
  if (bytes < kMb) return scaled(bytes, kKb, 1, "KB");
  if (bytes < kGb) return scaled(bytes, kMb, 1, "MB");
  return scaled(bytes, kGb, 2, "GB");
}

}  // namespace varnel
