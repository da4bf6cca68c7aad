#pragma once

#include "varnel_core/agent_state.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace varnel::browser {

enum class QuickActionIcon { play, document, globeSearch, mapPin, aeroplane, cart, graduationCap, sun };

// One ready-made agent task of the home page: the user's answer to `hint` follows `prefix`.
struct HomeQuickAction {
  QColor color;
  QString hint;
  QuickActionIcon icon = QuickActionIcon::play;
  // Two lines, split by a line break.
  QString label;
  // Its trailing space is part of it.
  QString prefix;

  // The label on one line, as the dialog's title.
  QString title() const;
  // The task for the user's answer, trimmed; nothing for a blank answer.
  std::optional<QString> prompt(const QString& answer) const;
};

// The eight actions in their fixed order.
const QList<HomeQuickAction>& homeQuickActions();

// How the grid of a page lays out the tiles in `width` pixels.
struct QuickActionLayout {
  static constexpr int kGap = 9;
  static constexpr int kMinTileHeight = 64;

  int columns = 2;
  double tileWidth = 0;

  static QuickActionLayout of(bool widePage, int width);
};

// The visible tiles: six, or all eight once "See more" was pressed.
int visibleQuickActions(bool showAll);

// The status line of the "Your work" card; nothing while the agent has no task.
std::optional<QString> yourWorkStatus(const AgentState& state);

}  // namespace varnel::browser
