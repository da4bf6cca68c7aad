/*
 * Slides a panel over a window and back, driven by one number, the presence, from 0 to 1. Opening
 * and dismissing flip a flag and start the animation, whose steps go through setPresence: it
 * stores the number, places the panel where the subclass's rectAt says and repaints the scrim.
 * Dragging a bottom sheet's handle feeds the same setPresence, so animation, drag and painting
 * share one state. Hiding and the closed signal wait for the slide out to finish.
 */
#include "varnel_design/kit/sheet_overlay.h"

#include "varnel_design/kit/motion.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace varnel::design {

SheetOverlay::SheetOverlay(QWidget* window, QWidget* content)
    : OverlayHost(window), panel_(new QWidget(this)), content_(content), slide_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("sheet-scrim"));
  panel_->setObjectName(QStringLiteral("sheet-panel"));
  panel_->setAutoFillBackground(true);
  panel_->setBackgroundRole(QPalette::Window);
  setFocusPolicy(Qt::StrongFocus);
  slide_->setDuration(motion::kLongMs);
  connect(slide_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setPresence(v.toDouble()); });
  // After a slide in, open_ is still true and nothing happens; only a completed slide out hides
  // the overlay and reports it.
  connect(slide_, &QVariantAnimation::finished, this, [this] {
    if (open_) return;
    hide();
    emit closed();
  });
  hide();
}

void SheetOverlay::open() {
  if (open_) return;
  open_ = true;
  // What has the keys in this window, even while another window has them for now, such as a picker that
  // is closing: the keys go back there, never into a window that is gone.
  focusBefore_ = window()->focusWidget();
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
  // A key the content ignores passes up its parents to the overlay, so Escape still dismisses.
  if (content_) content_->setFocus(Qt::OtherFocusReason);
  animateTo(1.0);
}

void SheetOverlay::dismiss() {
  if (!open_) return;
  open_ = false;
  // The keys go back at once, while the panel is still sliding out.
  returnFocus();
  animateTo(0.0);
}

void SheetOverlay::returnFocus() {
  // The guarded pointer is null once its widget is destroyed. A widget inside the sheet is
  // refused, as it is about to be hidden too.
  if (focusBefore_ && focusBefore_->isVisible() && !isAncestorOf(focusBefore_)) {
    focusBefore_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // With nowhere to go back to, the keys still leave the sheet: hidden, it would go on taking the keys
  // meant for the window, Enter pressing whichever of its entries was last clicked.
  QWidget* focused = QApplication::focusWidget();
  if (focused && (focused == this || isAncestorOf(focused))) focused->clearFocus();
}

void SheetOverlay::animateTo(double target) {
  // stop() does not emit finished, so a slide out cut short by reopening reports no closed. The
  // new slide starts from where the panel stands: dismissed at 0.4, it runs from 0.4 to 0.
  slide_->stop();
  slide_->setStartValue(presence_);
  slide_->setEndValue(target);
  slide_->setEasingCurve(target > presence_ ? motion::enterCurve() : motion::exitCurve());
  slide_->start();
}

void SheetOverlay::setPresence(double presence) {
  // Clamped so that no caller can push the panel past its resting place or the scrim past its full
  // dimming.
  presence_ = std::clamp(presence, 0.0, 1.0);
  panel_->setGeometry(rectAt(presence_));
  update();
}

// The rectangles depend on the overlay's size, so the panel is placed afresh at the presence it
// has, even in the middle of a slide.
void SheetOverlay::windowResized() { panel_->setGeometry(rectAt(presence_)); }

void SheetOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Full presence gives black at alpha 102 (255 times 0.4), half presence 51.
  painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(std::lround(255 * scrimOpacity()))));
  paintPanel(painter, panel_->geometry());
}

void SheetOverlay::paintPanel(QPainter& painter, const QRect& rect) const {
  Q_UNUSED(painter);
  Q_UNUSED(rect);
}

void SheetOverlay::mousePressEvent(QMouseEvent* event) {
  if (!panel_->geometry().contains(event->position().toPoint())) dismiss();
  // Accepted in both cases: an ignored press would go on to the parent widget beneath the sheet.
  event->accept();
}

void SheetOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    event->accept();
    return;
  }
  OverlayHost::keyPressEvent(event);
}

BottomSheet::BottomSheet(QWidget* window, QWidget* content, double heightFraction, int maxWidth)
    : SheetOverlay(window, content),
      heightFraction_(std::clamp(heightFraction, 0.1, 1.0)),
      maxWidth_(maxWidth),
      handle_(new QWidget(panel())),
      dragHandle_(handle_) {
  // The sheet paints the panel's surface itself, with rounded top corners.
  panel()->setAutoFillBackground(false);
  handle_->setObjectName(QStringLiteral("sheet-drag-handle"));
  handle_->setFixedHeight(20);
  handle_->setCursor(Qt::SizeVerCursor);
  // The handle is a plain widget; eventFilter both paints it and turns its mouse events into a
  // drag.
  handle_->installEventFilter(this);
  auto* layout = new QVBoxLayout(panel());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(handle_);
  if (content) layout->addWidget(content, 1);
}

void BottomSheet::setDragHandle(QWidget* handle) {
  if (!handle || handle == dragHandle_) return;
  if (dragHandle_) dragHandle_->removeEventFilter(this);
  // Hidden rather than deleted, because wantedHeight still reads it and then counts it as 0.
  handle_->hide();
  dragHandle_ = handle;
  dragHandle_->setCursor(Qt::SizeVerCursor);
  dragHandle_->installEventFilter(this);
}

void BottomSheet::fitContent() {
  QWidget* body = content();
  if (!body || fitsContent_) return;
  fitsContent_ = true;
  auto* scroll = new QScrollArea(panel());
  scroll->setObjectName(QStringLiteral("sheet-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  // The sheet's own surface shows through, rounded corners and all.
  scroll->viewport()->setAutoFillBackground(false);
  // replaceWidget hands back the layout item that held the body, which the caller must delete. It
  // has to run while the body is still in the layout, before setWidget moves it to the scroll
  // area.
  delete panel()->layout()->replaceWidget(body, scroll);
  scroll->setWidget(body);
  // Comes after setWidget, which turns the body's background filling on.
  body->setAutoFillBackground(false);
  // A new text size or theme, or new rows, change what the content asks for after the sheet opened.
  body->installEventFilter(this);
  panel()->setGeometry(rectAt(presence()));
}

int BottomSheet::wantedHeight(int width) const {
  const QWidget* body = content();
  // isHidden tells whether the handle itself was hidden, so the answer also holds before the sheet
  // is shown.
  const int handle = handle_->isHidden() ? 0 : handle_->height();
  if (!body) return handle;
  return handle + (body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height());
}

QRect BottomSheet::restingRect() const {
  // In a 1000 by 800 overlay with the default fraction and width, the sheet is 640 by 720 at (180,
  // 80). Fitted to content that wants 320 with the handle, it is 320 tall at y 480.
  const int width = std::min(this->width(), maxWidth_);
  int height = static_cast<int>(std::lround(this->height() * heightFraction_));
  if (fitsContent_) height = std::min(height, wantedHeight(width));
  return {(this->width() - width) / 2, this->height() - height, width, height};
}

QRect BottomSheet::rectAt(double presence) const {
  const QRect rest = restingRect();
  // At presence 0 the sheet lies its whole height lower, just below the overlay; at 0.75 a 720 px
  // sheet is 180 px down.
  const int offset = static_cast<int>(std::lround((1.0 - presence) * rest.height()));
  return rest.translated(0, offset);
}

void BottomSheet::paintPanel(QPainter& painter, const QRect& rect) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The panel's own colours, as its filled background had them.
  const QPalette& colours = panel()->palette();
  QColor edge = colours.color(QPalette::WindowText);
  edge.setAlphaF(0.14);
  painter.setPen(QPen(edge, 1));
  painter.setBrush(colours.color(QPalette::Window));
  // The bottom corners sit below the window's edge, so only the top ones show rounded.
  const QRectF surface = QRectF(rect).adjusted(0.5, 0.5, -0.5, kCornerRadius);
  painter.drawRoundedRect(surface, kCornerRadius, kCornerRadius);
  painter.restore();
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
  if (fitsContent_ && watched == content() && event->type() == QEvent::LayoutRequest) {
    panel()->setGeometry(rectAt(presence()));
    // The body still has to handle the request itself, so the event is passed on.
    return false;
  }
  if (watched != dragHandle_) return SheetOverlay::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Paint: {
      // A handle handed over by the content draws itself; only the sheet's own gets the bar.
      if (watched != handle_) return false;
      QPainter painter(handle_);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      QColor bar = palette().color(QPalette::WindowText);
      bar.setAlphaF(0.3);
      painter.setBrush(bar);
      painter.drawRoundedRect(QRectF((handle_->width() - 36) / 2.0, 8, 36, 4), 2, 2);
      return true;
    }
    case QEvent::MouseButtonPress:
      // Kept in screen coordinates, because the handle moves with the panel and a position inside
      // it would shift during the drag.
      dragStartY_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y();
      return true;
    case QEvent::MouseMove:
      if (dragStartY_) {
        // Dragging above the starting point counts as 0. On a 720 px sheet, 180 px down gives
        // presence 0.75.
        const int moved =
            std::max(0, static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y() - *dragStartY_);
        // At least 1, so an empty sheet never divides by zero; a double, so the division keeps its
        // fraction.
        const double height = std::max(1, restingRect().height());
        setPresence(1.0 - moved / height);
      }
      return true;
    case QEvent::MouseButtonRelease:
      if (dragStartY_) {
        dragStartY_.reset();
        // On a 720 px sheet, 250 px down leaves about 0.65 and dismisses from there; 200 px leaves
        // about 0.72 and the sheet jumps back into place without a slide.
        if (presence() < 2.0 / 3.0)
          dismiss();
        else
          setPresence(1.0);
      }
      return true;
    default:
      return SheetOverlay::eventFilter(watched, event);
  }
}

SideSheet::SideSheet(QWidget* window, QWidget* content, int width)
    : SheetOverlay(window, content), width_(width) {
  auto* layout = new QVBoxLayout(panel());
  layout->setContentsMargins(0, 0, 0, 0);
  if (content) layout->addWidget(content);
}

QRect SideSheet::restingRect() const {
  // A 1000 px window gives the default 320; a 300 px one gives 252, and one narrower than the gap
  // gives 0 instead of a negative width.
  const int width = std::max(0, std::min(width_, this->width() - kSideGap));
  return {this->width() - kMargin - width, kMargin, width, std::max(0, height() - 2 * kMargin)};
}

QRect SideSheet::rectAt(double presence) const {
  // It starts one window width to the right of its place.
  return restingRect().translated(static_cast<int>(std::lround((1.0 - presence) * width())), 0);
}

}  // namespace varnel::design
