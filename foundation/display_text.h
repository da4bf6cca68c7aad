#pragma once

#include <QString>

namespace foundation {

// How much of an outside text (an address, a page title) a tooltip or a label shows.
inline constexpr qsizetype kMaxDisplayLength = 300;

// The text within kMaxDisplayLength UTF-16 code units: longer text keeps its start and ends with "…",
// never splitting a surrogate pair. Laying out or eliding megabytes of text, as a page can make its own
// address, would hold the window up for seconds.
QString cutForDisplay(const QString& text, qsizetype maxLength = kMaxDisplayLength);

}  // namespace foundation
