/*
 * Turns the decoded answer of the navigationTiming() script into the phases, load time and heap
 * figures of a TimingRead, and works out bar lengths and size texts for them. Numbers pass through
 * duration() or wholeBytes(), so a missing or unusable one becomes an absent value rather than a
 * zero.
 */
#include "varnel/devtools/navigation_timing.h"

#include "varnel/devtools/js_result.h"

#include <algorithm>
#include <cmath>

namespace varnel::devtools {

namespace {

struct PhaseKind {
  const char* label;
  const char* key;
  QRgb color;
};

// The keys must match the script's timing map, and the order here is the order of the phases in
// the result.
constexpr PhaseKind kPhases[] = {
    {"DNS lookup", "dns", 0xFF3B82F6},
    {"TCP connect", "tcp", 0xFFF59E0B},
    {"TLS handshake", "tls", 0xFF8B5CF6},
    {"Waiting (TTFB)", "ttfb", 0xFFEF4444},
    {"Content download", "download", 0xFF06B6D4},
    {"DOM processing", "dom", 0xFF22C55E},
};

std::optional<double> duration(const foundation::Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double ms = value.get<double>();
  // The script writes -1 for a step without a time, such as TLS on a plain connection; such a
  // phase is dropped here.
  if (!std::isfinite(ms) || ms < 0) return std::nullopt;
  return ms;
}

std::optional<qint64> wholeBytes(const foundation::Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double bytes = value.get<double>();
  if (!std::isfinite(bytes)) return std::nullopt;
  // The clamp keeps the value within qint64, whose limit is near 9.22e18; converting a double
  // beyond that is undefined.
  return static_cast<qint64>(std::trunc(std::clamp(bytes, -9.0e18, 9.0e18)));
}

}  // namespace

TimingRead TimingRead::fromResult(const foundation::Json& decoded) {
  TimingRead read;
  if (!decoded.is_object()) {
    read.error = QStringLiteral("The page did not return timing data.");
    return read;
  }
  if (const foundation::Json& error = jsMember(decoded, "error"); !error.is_null()) {
    read.error = jsText(error);
    return read;
  }
  // From here on the answer counts as usable, so its figures replace the earlier ones, even when
  // they are empty and the last check sets an error.
  read.replacesFigures = true;
  const foundation::Json& supported = jsMember(decoded, "supported");
  const bool isSupported = supported.is_boolean() && supported.get<bool>();
  const foundation::Json& timing = jsMember(decoded, "timing");
  if (isSupported && timing.is_object()) {
    for (const PhaseKind& phase : kPhases) {
      if (const auto ms = duration(jsMember(timing, phase.key))) {
        read.phases.append({QString::fromLatin1(phase.label), *ms, QColor::fromRgba(phase.color)});
      }
    }
    read.loadMilliseconds = duration(jsMember(timing, "load"));
  }
  // Heap figures are read whether or not timing is supported. The total is taken only along with a
  // used size.
  const foundation::Json& memory = jsMember(decoded, "memory");
  if (const auto used = wholeBytes(jsMember(memory, "used"))) {
    read.memoryAvailable = true;
    read.usedHeap = used;
    read.totalHeap = wholeBytes(jsMember(memory, "total"));
  }
  if (read.phases.isEmpty() && !isSupported) {
    read.error = QStringLiteral("No navigation timing is available for the current page.");
  }
  return read;
}

QList<double> phaseShares(const QList<PhaseTiming>& phases) {
  // Starting at 1 ms avoids a division by zero and keeps very short phases short: 50 and 200 give
  // 0.25 and 1, while 0.5 alone gives 0.5.
  double scale = 1.0;
  for (const PhaseTiming& phase : phases) scale = std::max(scale, phase.milliseconds);
  QList<double> shares;
  for (const PhaseTiming& phase : phases) shares.append(std::clamp(phase.milliseconds / scale, 0.0, 1.0));
  return shares;
}

QString formatHeapBytes(qint64 count) {
  if (count < 1024) return QString::number(count) + QStringLiteral(" B");
  if (count < 1048576) return QString::number(count / 1024.0, 'f', 1) + QStringLiteral(" KB");
  return QString::number(count / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

}  // namespace varnel::devtools
