/*
 * Paints one caption button from its id and runs its action on a left click. Clicks and hover can
 * come from Qt's mouse events here, while the controller can also name the button as hovered. The
 * id ties it together: it picks the glyph and colours, names the registered frame region and is
 * compared with the controller's hovered button.
 */
#include "varnel/browser/widgets/window_caption_button.h"

#include "varnel/browser/widgets/window_caption_glyph.h"
#include "varnel/browser/widgets/window_frame_region.h"

#include <QMouseEvent>
#include <QPainter>

namespace varnel::browser {

// The region is given id_, not the parameter, which has been moved from by then; this needs id_
// declared before region_.
WindowCaptionButton::WindowCaptionButton(app::WindowFrameController* controller, app::WindowHeader header,
                                         QString id, std::function<void()> action, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      id_(std::move(id)),
      action_(std::move(action)),
      region_(new WindowFrameRegion(this, controller, header, id_)) {
  setObjectName(QStringLiteral("caption-") + id_);
  setFixedSize(46, 40);
  setAttribute(Qt::WA_Hover, false);
}

bool WindowCaptionButton::hovered() const { return pointerInside_ || controller_->hoveredButton() == id_; }

void WindowCaptionButton::setLabel(const QString& label) {
  setToolTip(label);
  setAccessibleName(label);
}

void WindowCaptionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const CaptionButtonColors colors = captionButtonColors(id_, hovered(), isDarkPalette(palette()));
  if (colors.background) {
    painter.fillRect(rect(), *colors.background);
  }
  // Centres the 12-pixel glyph box: at 46 x 40 the origin is (17.5, 14.5). The extra half pixel
  // puts one-pixel lines on pixel centres, so they stay sharp.
  painter.translate((width() - 12) / 2.0 + 0.5, (height() - 12) / 2.0 + 0.5);
  paintCaptionGlyph(painter, id_, controller_->maximized(), colors.glyph);
}

void WindowCaptionButton::enterEvent(QEnterEvent*) {
  pointerInside_ = true;
  update();
}

void WindowCaptionButton::leaveEvent(QEvent*) {
  pointerInside_ = false;
  update();
}

// Taking the press makes the release come here, where the click is decided.
void WindowCaptionButton::mousePressEvent(QMouseEvent* event) {
  event->setAccepted(event->button() == Qt::LeftButton);
}

void WindowCaptionButton::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the box cancels the click, and an empty action is skipped.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) {
    action_();
  }
}

}  // namespace varnel::browser
