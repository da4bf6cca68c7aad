/*
 * Builds the window's system menu afresh for each opening, takes which entries are enabled from
 * systemMenuState, and passes a chosen entry's command to the callback. The function returns while
 * the menu is still open, so the choice arrives later, through the event loop.
 */
#include "host/linux/system_menu.h"

#include "host/system_menu_state.h"

#include <QAction>

namespace host::linux {

QMenu* openSystemMenu(QWidget* owner, QPoint globalPosition, bool maximized,
                      std::function<void(const QString& command)> chosen) {
  const SystemMenuState state = systemMenuState(maximized);
  auto* menu = new QMenu(owner);
  menu->setObjectName(QStringLiteral("system-menu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto add = [&](const QString& text, const QString& command, bool enabled) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QStringLiteral("system-menu-") + command);
    action->setEnabled(enabled);
    // Both are captured by value because the menu outlives this call; references would dangle by
    // the time an entry is chosen.
    QObject::connect(action, &QAction::triggered, menu, [chosen, command] { chosen(command); });
  };
  add(QStringLiteral("Restore"), QStringLiteral("restore"), state.restore);
  add(QStringLiteral("Move"), QStringLiteral("move"), state.move);
  add(QStringLiteral("Size"), QStringLiteral("size"), state.size);
  menu->addSeparator();
  add(QStringLiteral("Minimize"), QStringLiteral("minimize"), state.minimize);
  add(QStringLiteral("Maximize"), QStringLiteral("maximize"), state.maximize);
  menu->addSeparator();
  add(QStringLiteral("Close"), QStringLiteral("close"), state.close);
  menu->popup(globalPosition);
  // The pointer is good only until the menu closes, as WA_DeleteOnClose then deletes it.
  return menu;
}

}  // namespace host::linux
