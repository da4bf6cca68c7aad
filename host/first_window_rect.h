#pragma once

#include <QRect>

namespace host {

// Where the first window opens: the standard size and offset from the top-left corner of the screen's
// available area, shrunk and moved as needed so that the whole window, its caption buttons included,
// lies inside that area.
QRect firstWindowRect(const QRect& available);

}  // namespace host
