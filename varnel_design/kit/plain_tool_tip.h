#pragma once

#include <QString>

namespace varnel::design {

// A tooltip that shows `text` exactly as it is. Qt takes a tooltip that looks like a tag for rich
// text, so a page title such as "<h1 style=...>" would be drawn as a heading; the text goes out
// escaped inside a paragraph of its own, line breaks kept.
QString plainToolTip(const QString& text);

}  // namespace varnel::design
