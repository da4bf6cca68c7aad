/*
 * Offers a restock reminder in a card and, once one is set, shows the confirmation in its place.
 * The card's look follows from three pieces of state: dismissed, busy and the confirmation text.
 * Whatever changes one of them calls rebuild, which throws the content away and lays it out anew.
 * The review coroutine opens the reminder sheet, marks the card busy meanwhile and turns the
 * sheet's answer into the confirmation.
 */
#include "varnel/browser/widgets/assistant/restock_reminder_card.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// A bell drawn as an outline while the reminder is on offer, and filled with a sound arc on each
// side once it is set.
class BellMark : public QWidget {
 public:
  BellMark(bool ringing, QWidget* parent) : QWidget(parent), ringing_(ringing) { setFixedSize(20, 20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = page_kit::primary(this);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath bell;
    bell.moveTo(4, 15);
    bell.lineTo(16, 15);
    bell.quadTo(14.5, 13, 14.5, 10);
    bell.quadTo(14.5, 4, 10, 4);
    bell.quadTo(5.5, 4, 5.5, 10);
    // Ends at the point where the path began, so the outline is closed without a separate call.
    bell.quadTo(5.5, 13, 4, 15);
    if (ringing_) painter.setBrush(color);
    painter.drawPath(bell);
    painter.drawLine(QPointF(8.5, 17.5), QPointF(11.5, 17.5));
    if (ringing_) {
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This one
      // runs from 100 to 180 degrees, the upper left, and the next from 0 to 80, the upper right.
      painter.drawArc(QRectF(0.5, 3, 4, 8), 100 * 16, 80 * 16);
      painter.drawArc(QRectF(15.5, 3, 4, 8), 0, 80 * 16);
    }
  }

 private:
  bool ringing_;
};

}  // namespace

RestockReminderCard::RestockReminderCard(QList<agent::RestockPageChoice> choices, RestockSave save,
                                         const QString& key, QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)), save_(std::move(save)) {
  setObjectName(key);
  // Passing the card as parent installs the layout, which rebuild then fetches and casts; it must
  // therefore exist before the first call.
  new QVBoxLayout(this);
  rebuild();
}

void RestockReminderCard::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    // Deferred because rebuild can run inside the click handler of a button it is replacing;
    // deleting that button at once would destroy it while it is still emitting.
    if (item->widget()) item->widget()->deleteLater();
    if (item->layout()) {
      // The widgets in a nested row belong to the card and not to the layout, so deleting the
      // layout alone would leave them behind on the card.
      while (QLayoutItem* inner = item->layout()->takeAt(0)) {
        if (inner->widget()) inner->widget()->deleteLater();
        delete inner;
      }
    }
    delete item;
  }
  setVisible(!dismissed_);
  // A dismissed card is emptied and hidden, and nothing is built for it.
  if (dismissed_) return;
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new BellMark(confirmation_.has_value(), this));
  QLabel* title = page_kit::plainLabel(
      confirmation_ ? QStringLiteral("Restock reminder") : QStringLiteral("Want a restock reminder?"), 14,
      QFont::DemiBold, this);
  title->setObjectName(QStringLiteral("restock-title"));
  head->addWidget(title, 1);
  column->addLayout(head);
  column->addSpacing(8);
  QLabel* text = page_kit::plainLabel(
      confirmation_.value_or(QStringLiteral(
          "Choose the unavailable product and its exact variant. I can check when it returns.")),
      12.5, QFont::Normal, this);
  text->setObjectName(QStringLiteral("restock-text"));
  text->setWordWrap(true);
  page_kit::setMuted(text);
  column->addWidget(text);
  // With a reminder set there is nothing left to choose, so the card ends after the text and has
  // no buttons.
  if (confirmation_) return;
  column->addSpacing(12);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  auto* set = new FilledButton(QStringLiteral("Set stock reminder"), this);
  set->setObjectName(QStringLiteral("restock-set"));
  // Both buttons are off while the sheet is open, so the card can be neither opened twice nor
  // dismissed under it.
  set->setEnabled(!busy_);
  connect(set, &QAbstractButton::clicked, this,
          [this] { foundation::spawn(review(this), QStringLiteral("Opening the restock reminder")); });
  auto* later = new TextButton(QStringLiteral("Not now"), this);
  later->setObjectName(QStringLiteral("restock-not-now"));
  later->setEnabled(!busy_);
  connect(later, &QAbstractButton::clicked, this, [this] {
    dismissed_ = true;
    rebuild();
  });
  buttons->addWidget(set);
  buttons->addWidget(later);
  buttons->addStretch(1);
  column->addLayout(buttons);
}

// Takes a guarded pointer because the card may be destroyed while the sheet is open; it is checked
// again after the wait before any member is touched.
QCoro::Task<void> RestockReminderCard::review(QPointer<RestockReminderCard> self) {
  if (!self || self->busy_) co_return;
  self->busy_ = true;
  // Shows the disabled buttons before the wait begins.
  self->rebuild();
  std::optional<QString> text;
  try {
    text = co_await RestockReminderSheet::show(self->window(), self->choices_, self->save_);
  } catch (...) {
    // On failure the card becomes usable again before the error goes on to the caller; otherwise
    // it would stay busy with its buttons off.
    if (self) {
      self->busy_ = false;
      self->rebuild();
    }
    throw;
  }
  if (!self) co_return;
  // No text means no confirmation, so the card returns to the offer with its buttons enabled and
  // the user can try again.
  if (text) self->confirmation_ = text;
  self->busy_ = false;
  self->rebuild();
}

void RestockReminderCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(page_kit::surface(this));
  painter.drawRoundedRect(QRectF(rect()), 18, 18);
}

}  // namespace varnel::browser
