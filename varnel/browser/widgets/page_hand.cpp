/*
 * Links the browser to a tab's native view in both directions. Clicks are seen through a filter on
 * the whole application, which reports left-button releases inside the page and swallows nothing.
 * Keys are sent as press and release pairs straight to the page's focus proxy, or to the page
 * itself without one.
 */
#include "varnel/browser/widgets/page_hand.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace varnel::browser {

namespace {

// The widget of the page that takes the input: the engine hands it to a child of the view.
QWidget* inputOf(QWidget* page) { return page->focusProxy() ? page->focusProxy() : page; }

// Watches every widget's events for the page's own: the engine may give the page a new input widget
// while the watch lasts.
class ClickWatch : public QObject {
 public:
  ClickWatch(QWidget* page, std::function<void(QPointF at)> clicked)
      : QObject(page), page_(page), clicked_(std::move(clicked)) {
    qApp->installEventFilter(this);
  }

  void end() {
    // Clearing the function stops further calls at once, while deletion waits for the event loop,
    // since this may run from inside the callback that eventFilter is making.
    clicked_ = {};
    deleteLater();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease || !event->spontaneous() || !clicked_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!widget || (widget != page_ && !page_->isAncestorOf(widget)) || mouse->button() != Qt::LeftButton ||
        page_->width() <= 0 || page_->height() <= 0) {
      return false;
    }
    // The release may land on a child, so its point is mapped to the page first: (200, 150) on a
    // page of 800 by 600 becomes (0.25, 0.25).
    const QPointF at = widget->mapTo(page_, mouse->position());
    // A copy, because the callback may end the watch, which empties clicked_ while the call is
    // still running.
    const std::function<void(QPointF)> clicked = clicked_;
    clicked(QPointF(at.x() / page_->width(), at.y() / page_->height()));
    return false;
  }

 private:
  QWidget* page_;
  std::function<void(QPointF at)> clicked_;
};

}  // namespace

foundation::Subscription PageHand::watchClicks(QWidget* page, std::function<void(QPointF at)> clicked) {
  if (!page) return {};
  const QPointer<ClickWatch> watch = new ClickWatch(page, std::move(clicked));
  return foundation::Subscription([watch] {
    if (watch) watch->end();
  });
}

bool PageHand::hasKeys(QWidget* page) {
  const QWidget* focused = QApplication::focusWidget();
  return page && focused && (focused == page || page->isAncestorOf(focused));
}

void PageHand::pressKeys(QWidget* page, const QString& text) {
  if (!page) return;
  QWidget* input = inputOf(page);
  for (const char32_t c : text.toUcs4()) {
    const QString character = QString::fromUcs4(&c, 1);
    const bool ascii = c >= 0x20 && c < 0x7F;
    // A Latin letter's key code is that of its capital: "a" and "A" both press Qt::Key_A, told
    // apart by Shift and the text. An "é" goes as Qt::Key_unknown, carried by its text alone.
    const int key = ascii ? int{QChar(static_cast<char16_t>(c)).toUpper().unicode()} : int{Qt::Key_unknown};
    const Qt::KeyboardModifiers modifiers =
        ascii && QChar(static_cast<char16_t>(c)).isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, character);
    QApplication::sendEvent(input, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, character);
    QApplication::sendEvent(input, &release);
  }
}

}  // namespace varnel::browser
