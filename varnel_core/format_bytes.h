#pragma once

#include <QString>
#include <QtGlobal>

namespace varnel {

// A byte count for display on a 1024 base: "1023 B", "1.5 KB", "1.0 MB", "1.00 GB"; rounding to the
// shown decimals goes half away from zero. Negative counts are written in bytes.
QString formatBytes(qint64 bytes);

}  // namespace varnel
