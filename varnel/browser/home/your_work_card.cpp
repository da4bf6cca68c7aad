/*
 * Shows a heading over a card that mirrors the agent's task and can be pressed. The constructor
 * builds the labels first, then subscribes to the agent and applies its present state once, so the
 * first contents and later changes go through the same path. That path hides the whole widget,
 * heading included, while yourWorkStatus yields nothing. The card's own class paints the surface
 * and reports a height that depends on its width.
 */
#include "varnel/browser/home/your_work_card.h"

#include "varnel/app/agent_notifier.h"
#include "varnel/browser/home/home_quick_actions.h"
#include "varnel/browser/widgets/olvek_ai_icon.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// The card itself: a rounded surface that takes a press anywhere.
class CardButton : public QAbstractButton {
 public:
  explicit CardButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("home-your-work-card"));
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(page_kit::outline(this), 1));
    painter.setBrush(underMouse() ? page_kit::surface(this).darker(104) : page_kit::surface(this));
    // The 1 px pen is centred on the outline, so the rectangle is moved in by half a pixel: a 300
    // px wide card draws its sides at 0.5 and 299.5, and neither is cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  }
  // A button keeps the height of its size hint, so the hint follows the width: the request takes two
  // lines where one does not hold it.
  QSize sizeHint() const override {
    if (!layout()) return {300, 72};
    QSize hint = layout()->sizeHint();
    // Until the card has a width, the height of the layout's own hint stands.
    if (width() > 0) hint.setHeight(layout()->totalHeightForWidth(width()));
    return hint;
  }
  void resizeEvent(QResizeEvent* event) override {
    QAbstractButton::resizeEvent(event);
    // A new width may wrap the request differently, so the parent layout must ask for the hint
    // again; a change of height alone does not alter it.
    if (event->size().width() != event->oldSize().width()) updateGeometry();
  }
};

}  // namespace

YourWorkCard::YourWorkCard(std::shared_ptr<app::AgentNotifier> agent, std::function<void()> open,
                           QWidget* parent)
    : QWidget(parent), agent_(std::move(agent)) {
  setObjectName(QStringLiteral("home-your-work"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(page_kit::plainLabel(QStringLiteral("Your work"), 16, QFont::DemiBold, this));
  card_ = new CardButton(this);
  auto* row = new QHBoxLayout(card_);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  row->addWidget(new OlvekAiIcon(24, card_), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  request_ = new design::ElidedLabel(QString(), 2, card_);
  request_->setObjectName(QStringLiteral("home-your-work-request"));
  texts->addWidget(request_);
  status_ = page_kit::plainLabel(QString(), 12, QFont::Normal, card_);
  status_->setObjectName(QStringLiteral("home-your-work-status"));
  page_kit::setMuted(status_);
  texts->addWidget(status_);
  row->addLayout(texts, 1);
  row->addWidget(page_kit::plainLabel(QStringLiteral("\u2192"), 18, QFont::Normal, card_), 0,
                 Qt::AlignVCenter);
  column->addWidget(card_);
  connect(card_, &QAbstractButton::clicked, this, [open = std::move(open)] { open(); });
  // The subscription is the last member declared, so it is destroyed before the members that apply
  // uses.
  subscription_ = agent_->listen([this](const AgentState& state) { apply(state); });
  apply(agent_->state());
}

QString YourWorkCard::requestText() const { return request_->text(); }

QString YourWorkCard::statusText() const { return status_->text(); }

void YourWorkCard::apply(const AgentState& state) {
  const std::optional<QString> status = yourWorkStatus(state);
  setVisible(status.has_value());
  // The request comes from the notifier, not from the state passed in; both texts are set even
  // while the widget is hidden.
  request_->setText(agent_->request());
  status_->setText(status.value_or(QString()));
}

}  // namespace varnel::browser
