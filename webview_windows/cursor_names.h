#pragma once

#include <QString>
#include <Qt>

namespace webview_windows {

// The system mouse cursor for a cursor name the host reports; names it does not know give the arrow.
Qt::CursorShape getCursorByName(const QString& name);

}  // namespace webview_windows
