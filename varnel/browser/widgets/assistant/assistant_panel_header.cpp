/*
 * Builds the assistant panel's top row once, in the constructor, and reports presses as signals,
 * so whoever owns the header decides what they do. The options menu is made anew at each opening:
 * openMenu asks menuItems_ for the entries, fills a fresh QMenu and sends the chosen entry's value
 * through menuChosen. In a sheet a drag handle sits above the row.
 */
#include "varnel/browser/widgets/assistant/assistant_panel_header.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_icon.h"
#include "varnel_design/icons/browser_icon_button.h"
#include "varnel_design/kit/themed_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// The sheet's bar, 38 by 4, on a strip as wide as the header so that it is easy to grab.
class DragHandle : public QWidget {
 public:
  explicit DragHandle(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("assistant-drag-handle"));
    // Eight pixels above the bar and four for the bar itself make 12; the width stays free for the
    // layout to stretch.
    setFixedHeight(kTop + 4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = page_kit::muted(this);
    color.setAlphaF(0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF((width() - 38) / 2.0, kTop, 38, 4), 2, 2);
  }

 private:
  static constexpr int kTop = 8;
};

}  // namespace

AssistantPanelHeader::AssistantPanelHeader(bool isSheet, std::function<QList<PanelMenuItem>()> menuItems,
                                           QWidget* parent)
    : QWidget(parent), menuItems_(std::move(menuItems)) {
  setObjectName(QStringLiteral("assistant-header"));
  auto* column = new QVBoxLayout(this);
  // A sheet needs no top margin, as the drag handle already leaves 8 pixels above its bar.
  column->setContentsMargins(12, isSheet ? 0 : 8, 8, 4);
  column->setSpacing(6);
  if (isSheet) {
    dragHandle_ = new DragHandle(this);
    column->addWidget(dragHandle_);
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  row->addWidget(new design::BrowserIcon(design::BrowserSymbol::assistant, 20, std::nullopt, this));
  row->addWidget(page_kit::plainLabel(QStringLiteral("Assistant"), 16, QFont::DemiBold, this));
  auto* options = new design::BrowserIconButton(
      design::BrowserSymbol::chevron, QStringLiteral("Assistant options"), [this] { openMenu(); }, false, 32,
      this);
  options->setObjectName(QStringLiteral("assistant-options"));
  menuButton_ = options;
  row->addWidget(options);
  row->addStretch(1);
  allowance_ = page_kit::plainLabel(QString(), 12.5, QFont::Medium, this);
  allowance_->setObjectName(QStringLiteral("assistant-guest-count"));
  page_kit::setMuted(allowance_);
  allowance_->hide();
  row->addWidget(allowance_);
  const int size = isSheet ? 40 : 36;
  auto* fresh = new design::BrowserIconButton(
      design::BrowserSymbol::plus, QStringLiteral("New conversation"), [this] { emit newConversation(); },
      false, size, this);
  fresh->setObjectName(QStringLiteral("assistant-new-conversation"));
  row->addWidget(fresh);
  auto* close = new design::BrowserIconButton(
      design::BrowserSymbol::close, QStringLiteral("Close assistant"), [this] { emit closePressed(); }, false,
      size, this);
  close->setObjectName(QStringLiteral("assistant-close"));
  row->addWidget(close);
  column->addLayout(row);
}

void AssistantPanelHeader::setAllowance(const std::optional<QString>& text) {
  allowance_->setText(text.value_or(QString()));
  // Only nullopt hides the label; an empty string counts as a value and leaves it visible.
  allowance_->setVisible(text.has_value());
}

QString AssistantPanelHeader::allowance() const {
  // isVisible is also false while a parent is hidden, so this gives an empty string then, even
  // after setAllowance got a text.
  return allowance_->isVisible() ? allowance_->text() : QString();
}

void AssistantPanelHeader::openMenu() {
  // Deletion waits for the event loop, since the old menu may still be handling an event when this
  // runs.
  if (menu_) menu_->deleteLater();
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("assistant-options-menu"));
  design::applyMenuLook(menu_, this);
  // Calling an empty std::function would throw, so a header without menuItems_ opens a menu with
  // no entries.
  for (const PanelMenuItem& item : menuItems_ ? menuItems_() : QList<PanelMenuItem>{}) {
    QAction* action = menu_->addAction(item.text);
    action->setData(item.value);
    action->setEnabled(item.enabled);
    if (item.checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    // The list dies with the loop, so the lambda keeps its own copy of the value.
    connect(action, &QAction::triggered, this, [this, value = item.value] { emit menuChosen(value); });
  }
  design::popUpBeside(menu_, menuButton_);
}

}  // namespace varnel::browser
