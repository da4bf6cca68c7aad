#include "varnel/browser/widgets/popup_blocked_bar.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel_design/kit/themed_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace varnel::browser {

namespace {

// The blocked-window symbol: a window frame with a slash through it.
class BlockedWindowIcon : public QWidget {
 public:
  explicit BlockedWindowIcon(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(page_kit::muted(this), 1.6));
    painter.drawRoundedRect(QRectF(2, 3, 14, 12), 2, 2);
    painter.drawLine(QPointF(2, 6.5), QPointF(16, 6.5));
    painter.drawLine(QPointF(3, 16), QPointF(15, 2));
  }
};

QToolButton* smallButton(const QString& key, const QString& text, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(key);
  button->setText(text);
  button->setToolTip(tip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

QString PopupBlockedBar::label(int blockedCount) {
  return blockedCount > 1 ? QStringLiteral("Pop-up blocked · %1").arg(blockedCount)
                          : QStringLiteral("Pop-up blocked");
}

PopupBlockedBar::PopupBlockedBar(PopupBlockedBarCallbacks callbacks, QWidget* parent)
    : TabAreaBar(parent), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("popup-blocked-bar"));
  QHBoxLayout* row = this->row();
  row->addWidget(new BlockedWindowIcon(this));
  text_ = page_kit::plainLabel(label(1), 12, QFont::Normal, this);
  text_->setObjectName(QStringLiteral("popup-blocked-text"));
  text_->setCursor(Qt::PointingHandCursor);
  row->addWidget(text_);
  row->addStretch(1);

  allow_ = new QPushButton(this);
  allow_->setObjectName(QStringLiteral("popup-allow"));
  allow_->setFlat(true);
  connect(allow_, &QPushButton::clicked, this, [this] {
    const auto& act = inputs_.isPrivate ? callbacks_.onAllowThisVisit : callbacks_.onAllowAlways;
    if (act) act();
  });
  row->addWidget(allow_);

  options_ = smallButton(QStringLiteral("popup-options"), QStringLiteral("⋮"),
                         QStringLiteral("Popup options"), this);
  options_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(options_);
  design::applyMenuLook(menu, this);
  QAction* thisVisit = menu->addAction(QStringLiteral("Allow for this visit"));
  connect(thisVisit, &QAction::triggered, this, [this] {
    if (callbacks_.onAllowThisVisit) callbacks_.onAllowThisVisit();
  });
  options_->setMenu(menu);
  row->addWidget(options_);

  dismiss_ = smallButton(QStringLiteral("popup-dismiss"), QStringLiteral("✕"),
                         QStringLiteral("Dismiss popup banner"), this);
  connect(dismiss_, &QToolButton::clicked, this, [this] {
    if (callbacks_.onDismiss) callbacks_.onDismiss();
  });
  row->addWidget(dismiss_);

  expand_ = smallButton(QStringLiteral("popup-expand"), QStringLiteral("⌄"),
                        QStringLiteral("Show popup controls"), this);
  connect(expand_, &QToolButton::clicked, this, [this] {
    if (callbacks_.onExpand) callbacks_.onExpand();
  });
  row->addWidget(expand_);
  // The bar shows when the page opens a window, at a moment of its choosing, maybe under the pointer.
  guard_ = new SurfaceGuard(this);
  guard_->guard(allow_, SurfaceGuard::Choice::acts);
  guard_->guard(options_, SurfaceGuard::Choice::acts);
  guard_->guard(dismiss_, SurfaceGuard::Choice::keeps);
  guard_->guard(expand_, SurfaceGuard::Choice::keeps);
  setInputs(inputs_);
}

void PopupBlockedBar::setInputs(const PopupBlockedBarInputs& inputs) {
  // The bar of another tab or page is new to the user though the bar stayed on screen: "Always show" would
  // now open what that page just tried. The same page blocking again changes only the count: its wait and
  // its line go on, or a page that keeps opening windows would keep the buttons from ever taking a key.
  const bool samePage = inputs.tabId == inputs_.tabId && inputs.document == inputs_.document;
  const bool repeated = samePage && inputs.document.has_value();
  const bool offersOther = !samePage || inputs.isPrivate != inputs_.isPrivate ||
                           (!repeated && inputs.blockedCount != inputs_.blockedCount);
  inputs_ = inputs;
  if (offersOther) guard_->restart();
  text_->setText(label(inputs.blockedCount));
  allow_->setText(inputs.isPrivate ? QStringLiteral("Allow this visit") : QStringLiteral("Always show"));
  allow_->setVisible(!inputs.collapsed);
  options_->setVisible(!inputs.collapsed);
  dismiss_->setVisible(!inputs.collapsed);
  expand_->setVisible(inputs.collapsed);
}

QString PopupBlockedBar::text() const { return text_->text(); }

void PopupBlockedBar::mousePressEvent(QMouseEvent* event) {
  if (text_->geometry().contains(event->position().toPoint()) && callbacks_.onExpand) {
    callbacks_.onExpand();
    return;
  }
  TabAreaBar::mousePressEvent(event);
}

}  // namespace varnel::browser
