/*
 * Holds the table of ready-made agent tasks and the plain functions that turn its rows, the page
 * width and the agent's state into texts and tile sizes. None of them keeps state beyond the
 * table, which is built on first use and then shared by reference.
 */
#include "varnel/browser/home/home_quick_actions.h"

namespace varnel::browser {

QString HomeQuickAction::title() const {
  // Works on a copy, so label keeps the line break: "Plan\na trip" becomes "Plan a trip" here
  // only.
  QString line = label;
  line.replace(u'\n', u' ');
  return line;
}

std::optional<QString> HomeQuickAction::prompt(const QString& answer) const {
  const QString trimmed = answer.trimmed();
  // An answer of spaces alone counts as blank, so a bare prefix never becomes a task.
  if (trimmed.isEmpty()) return std::nullopt;
  return prefix + trimmed;
}

const QList<HomeQuickAction>& homeQuickActions() {
  // Aggregate initialization: the values must follow the member order color, hint, icon, label,
  // prefix.
  static const QList<HomeQuickAction> actions{
      {QColor(0xEC, 0x24, 0x24), QStringLiteral("Which song or artist?"), QuickActionIcon::play,
       QStringLiteral("Play a song\non YouTube"), QStringLiteral("Search YouTube and play ")},
      {QColor(0x45, 0x88, 0xD3), QStringLiteral("Paste a webpage URL"), QuickActionIcon::document,
       QStringLiteral("Summarize\na page"), QStringLiteral("Open this page and summarize its main points: ")},
      {QColor(0x74, 0x55, 0xD5), QStringLiteral("What would you like to research?"),
       QuickActionIcon::globeSearch, QStringLiteral("Research\na topic"),
       QStringLiteral("Research this topic using current web sources and cite the sources: ")},
      {QColor(0x42, 0x85, 0xF4), QStringLiteral("A place and city"), QuickActionIcon::mapPin,
       QStringLiteral("Find a place\non Maps"), QStringLiteral("Find this place on Google Maps: ")},
      {QColor(0x33, 0x79, 0xEC), QStringLiteral("Destination, dates and budget"), QuickActionIcon::aeroplane,
       QStringLiteral("Plan\na trip"), QStringLiteral("Research and plan a trip with these details: ")},
      {QColor(0xEF, 0xB1, 0x16), QStringLiteral("Products and your budget"), QuickActionIcon::cart,
       QStringLiteral("Compare\nproducts"),
       QStringLiteral("Compare these products using current sources and prices: ")},
      {QColor(0x31, 0x97, 0x78), QStringLiteral("What do you want to learn?"), QuickActionIcon::graduationCap,
       QStringLiteral("Find\na tutorial"), QStringLiteral("Find a useful tutorial and open it for: ")},
      {QColor(0xE0, 0x9B, 0x29), QStringLiteral("City or place"), QuickActionIcon::sun,
       QStringLiteral("Check\nthe weather"), QStringLiteral("Find the current weather forecast for ")},
  };
  return actions;
}

QuickActionLayout QuickActionLayout::of(bool widePage, int width) {
  QuickActionLayout layout;
  // The width counts only on a wide page: 920 gives six columns, 919 gives three.
  layout.columns = !widePage ? 2 : (width >= 920 ? 6 : 3);
  // Only the gaps between tiles are taken off: 920 wide with six columns is (920 - 45) / 6, about
  // 145.8. The cast keeps the fraction.
  layout.tileWidth = (width - kGap * (layout.columns - 1)) / static_cast<double>(layout.columns);
  return layout;
}

// Eight is the length of homeQuickActions(), so a change to that table must be matched here.
int visibleQuickActions(bool showAll) { return showAll ? 8 : 6; }

std::optional<QString> yourWorkStatus(const AgentState& state) {
  if (!state.currentTask) return std::nullopt;
  // The first match wins, so a waiting permission hides a paused or running state. "Stopped" is
  // what remains when a task exists but no flag is set.
  if (state.pendingPermissionActionId) return QStringLiteral("Needs your review");
  if (state.isPaused) return QStringLiteral("Paused");
  if (state.isRunning) return QStringLiteral("Working");
  if (state.completedSuccessfully) return QStringLiteral("Completed");
  return QStringLiteral("Stopped");
}

}  // namespace varnel::browser
