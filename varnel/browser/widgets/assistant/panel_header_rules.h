#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace varnel::browser {

// "N free": the questions a guest has left; none for a signed-in user.
std::optional<QString> guestAllowanceText(bool signedIn, int guestMessageCount);

struct PanelMenuItem {
  QString text{};
  // What the menu hands back when the item is chosen.
  QString value{};
  bool enabled = true;
  bool checked = false;
};

struct PanelMenuSituation {
  bool signedIn = true;
  bool agentMode = false;
  bool agentRunning = false;
  // The browser's ask flag, or the conversation tab's busy phase.
  bool busy = false;
  bool spokenAnswers = false;
  bool voiceCommands = false;
};

// The options menu's items in their order, computed when the menu opens.
QList<PanelMenuItem> panelMenuItems(const PanelMenuSituation& situation);

}  // namespace varnel::browser
