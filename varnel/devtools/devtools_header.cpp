/*
 * Builds the header row of the developer tools dock and keeps it in step with the dock's state.
 * The AI control and the dock-position control each exist twice, as an icon and as a full button,
 * and setState shows at most one of each pair. Clicks and menu choices go out through the
 * callbacks in Actions. A chosen position shows here only when the owner calls setState with it,
 * which also rewrites the button label and the menu's check marks.
 */
#include "varnel/devtools/devtools_header.h"

#include "varnel/devtools/devtools_button.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>

namespace varnel::devtools {

// The body reads actions_ throughout, because the parameter has been moved from by the time it
// runs.
DevToolsHeader::DevToolsHeader(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("devtools-header"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 0, 10, 6);
  row->setSpacing(8);
  row->addWidget(kit::aiMark(26, this));
  auto* title = new design::ElidedLabel(QStringLiteral("Developer Tools"), 1, this);
  title->setFont(design::TextScale::font(this, 15, QFont::Bold));
  // The title alone has a stretch factor, so it takes the spare width and pushes the controls to
  // the right edge.
  row->addWidget(title, 1);

  assistIcon_ =
      kit::glyphButton(DevToolsGlyph::sparkle, QStringLiteral("AI Assist"), actions_.aiAssist, this, 36);
  assistIcon_->setObjectName(QStringLiteral("devtools-ai-assist-icon"));
  assistIcon_->setGlyphColor(kit::accent(this));
  row->addWidget(assistIcon_);
  assistButton_ = new DevToolsButton(DevToolsButton::Look::tinted, DevToolsGlyph::sparkle,
                                     QStringLiteral("AI Assist"), this);
  assistButton_->setObjectName(QStringLiteral("devtools-ai-assist"));
  assistButton_->setMinimumFace(QSize(44, 36));
  connect(assistButton_, &QAbstractButton::clicked, this, [this] { actions_.aiAssist(); });
  row->addWidget(assistButton_);

  menuIcon_ = kit::glyphButton(DevToolsGlyph::splitView, QStringLiteral("Dock position"), nullptr, this, 36);
  menuIcon_->setObjectName(QStringLiteral("devtools-dock-menu-icon"));
  connect(menuIcon_, &QAbstractButton::clicked, this, [this] { openMenu(menuIcon_); });
  row->addWidget(menuIcon_);
  menuButton_ = new DevToolsButton(DevToolsButton::Look::outlined, std::nullopt, QString(), this);
  menuButton_->setObjectName(QStringLiteral("devtools-dock-menu"));
  menuButton_->setToolTip(QStringLiteral("Dock position"));
  menuButton_->setDropDown(true);
  connect(menuButton_, &QAbstractButton::clicked, this, [this] { openMenu(menuButton_); });
  row->addWidget(menuButton_);

  menu_->setObjectName(QStringLiteral("devtools-dock-position-menu"));
  menu_->setToolTip(QStringLiteral("Dock position"));
  design::applyMenuLook(menu_, this);
  for (const DevToolsPosition position : kDevToolsPositions) {
    QAction* item = menu_->addAction(positionLabel(position));
    item->setObjectName(QStringLiteral("devtools-dock-position-") + positionName(position));
    // Each item is checkable on its own, with no exclusive group, so a click flips just that
    // item's mark. Setting the marks to match the position is left to setState.
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, position] { actions_.positionSelected(position); });
  }

  auto* close = kit::glyphButton(DevToolsGlyph::close, QStringLiteral("Close developer tools"),
                                 actions_.close, this, 36);
  close->setObjectName(QStringLiteral("devtools-close"));
  row->addWidget(close);
  // Runs last because setState uses both forms of each control and the filled menu. Until the
  // owner reports otherwise, the header is wide, offers no dock menu and stands at the bottom.
  setState(false, false, DevToolsPosition::bottom);
}

void DevToolsHeader::setState(bool compact, bool canChangePosition, DevToolsPosition position) {
  position_ = position;
  assistIcon_->setVisible(compact);
  assistButton_->setVisible(!compact);
  menuIcon_->setVisible(canChangePosition && compact);
  menuButton_->setVisible(canChangePosition && !compact);
  menuButton_->setLabel(QStringLiteral("Dock: ") + positionLabel(position));
  const QList<QAction*> items = menu_->actions();
  // Pairs actions with positions by index, which holds because the constructor fills the menu from
  // kDevToolsPositions and adds nothing else. A further action would index past the array's three
  // entries.
  for (qsizetype i = 0; i < items.size(); ++i) items[i]->setChecked(kDevToolsPositions[i] == position);
  // A menu still open when the choice is withdrawn would otherwise stay up without its button.
  if (!canChangePosition) menu_->hide();
}

void DevToolsHeader::openMenu(QWidget* anchor) { design::popUpBeside(menu_, anchor); }

}  // namespace varnel::devtools
