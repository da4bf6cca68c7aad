#pragma once

#include <QMenu>
#include <QPoint>
#include <QString>

#include <functional>

namespace host::linux {

// The window's system menu, which the platform does not draw for a frameless window: Restore, Move,
// Size, Minimize, Maximize and Close, greyed by the window's maximized state. It opens at the point and
// reports the chosen command by its name ("restore", "move", "size", "minimize", "maximize", "close");
// it deletes itself when closed.
QMenu* openSystemMenu(QWidget* owner, QPoint globalPosition, bool maximized,
                      std::function<void(const QString& command)> chosen);

}  // namespace host::linux
