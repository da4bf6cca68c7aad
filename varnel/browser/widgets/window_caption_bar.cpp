/*
 * Lays out the custom caption as one row: a drag region that takes all the spare width, then the
 * caption buttons at their own size. The logo and the name are children of the drag region and let
 * mouse events through, so a press on either one reaches the region beneath and can start a window
 * move. The bar itself handles no input and only paints the background.
 */
#include "varnel/browser/widgets/window_caption_bar.h"

#include "varnel/browser/widgets/window_caption_buttons.h"
#include "varnel/browser/widgets/window_caption_glyph.h"
#include "varnel/browser/widgets/window_drag_region.h"
#include "varnel_design/icons/product_logo.h"
#include "varnel_design/kit/text_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace varnel::browser {

namespace {

// The product mark; drawn rather than loaded so the bar needs no asset file.
class CaptionLogo : public QWidget {
 public:
  explicit CaptionLogo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("caption-logo"));
    setFixedSize(18, 18);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    design::paintProductLogo(painter, QRectF(rect()), palette().color(QPalette::Highlight),
                             palette().color(QPalette::HighlightedText));
  }
};

}  // namespace

// Both parts are created before the body runs because the layouts below take them. They are
// children of the bar, so Qt deletes them with it.
WindowCaptionBar::WindowCaptionBar(app::WindowFrameController* controller, app::WindowHeader header,
                                   QWidget* parent)
    : QWidget(parent),
      drag_(new WindowDragRegion(controller, header, this)),
      buttons_(new WindowCaptionButtons(controller, header, this)) {
  setObjectName(QStringLiteral("window-caption-bar"));
  setFixedHeight(kHeight);

  auto* content = new QHBoxLayout(drag_);
  content->setContentsMargins(14, 0, 14, 0);
  content->setSpacing(10);
  content->addWidget(new CaptionLogo(drag_));
  auto* name = new QLabel(QStringLiteral("Varnel"), drag_);
  name->setTextFormat(Qt::PlainText);
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  name->setFont(design::TextScale::font(this, 12));
  content->addWidget(name);
  // Takes the width left over, so the logo and the name stay together at the left.
  content->addStretch(1);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(drag_, 1);
  row->addWidget(buttons_);
}

void WindowCaptionBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The palette is read at each paint, so no stored colour has to be kept in step when it changes.
  painter.fillRect(rect(), windowCaptionColor(isDarkPalette(palette())));
}

}  // namespace varnel::browser
