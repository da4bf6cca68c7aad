#pragma once

#include <QString>
#include <QStringList>

namespace plugins::webview {

// Where a page's file picker opens: the user's Documents folder, else Downloads, else the home folder.
// Given no folder, the picker would open in whatever folder the program happened to be started from.
QString uploadStartFolder();

// The picker's name filters for what an <input type=file> accepts (".csv", "image/png", "image/*"):
// the accepted files first, then all files, as the page's list is only a hint; none when the page
// names nothing the system knows.
QStringList uploadNameFilters(const QStringList& accepted);

}  // namespace plugins::webview
