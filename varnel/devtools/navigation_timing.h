#pragma once

#include "foundation/json.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace varnel::devtools {

// One load phase as a bar: its label, its duration and its colour.
struct PhaseTiming {
  QString label;
  double milliseconds = 0;
  QColor color;
};

// What one read of the page's navigation timing gives the Performance panel.
struct TimingRead {
  // Shown instead of the body.
  std::optional<QString> error;
  // False when the answer was unusable as a whole: the earlier phases and heap figures stay.
  bool replacesFigures = false;
  QList<PhaseTiming> phases;
  std::optional<double> loadMilliseconds;
  bool memoryAvailable = false;
  std::optional<qint64> usedHeap;
  std::optional<qint64> totalHeap;

  // From the decoded answer of the timing script (a failure report is the panel's to show).
  static TimingRead fromResult(const foundation::Json& decoded);
};

// Each phase's part of its bar: its duration over the longest one (at least 1 ms), within 0 to 1.
QList<double> phaseShares(const QList<PhaseTiming>& phases);
// A heap size on 1024-based units up to megabytes: "512 B", "1.5 KB", "2048.0 MB".
QString formatHeapBytes(qint64 count);

}  // namespace varnel::devtools
