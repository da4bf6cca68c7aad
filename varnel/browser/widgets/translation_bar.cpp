/*
 * Builds a one-row bar that lets the user pick between a page's original form and its translation,
 * or close the row. A click only runs the matching callback; the highlight stays as it is until
 * setTranslated brings a different state, which then redraws both choices through restyle. The
 * translation button has no text until setTargetLabel gives it one.
 */
#include "varnel/browser/widgets/translation_bar.h"

#include "varnel/browser/widgets/menu_glyphs.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel_design/kit/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace varnel::browser {

TranslationBar::TranslationBar(TranslationBarCallbacks callbacks, QWidget* parent)
    : QWidget(parent),
      callbacks_(std::move(callbacks)),
      original_(new QPushButton(QStringLiteral("Original"), this)),
      translate_(new QPushButton(this)),
      close_(new QPushButton(QStringLiteral("\u2715"), this)) {
  setObjectName(QStringLiteral("translation-bar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 7, 8, 6);
  row->setSpacing(8);
  row->addWidget(
      new PaintedIcon([](QPainter& p, const QRectF& box,
                         const QColor& color) { paintMenuGlyph(p, MenuGlyph::translate, box, color); },
                      20, std::nullopt, this));
  row->addWidget(page_kit::plainLabel(QStringLiteral("Translate:"), 13, 400, this));
  original_->setObjectName(QStringLiteral("translation-original"));
  translate_->setObjectName(QStringLiteral("translation-target"));
  close_->setObjectName(QStringLiteral("translation-close"));
  close_->setToolTip(design::plainToolTip(QStringLiteral("Close translation bar")));
  close_->setAccessibleName(QStringLiteral("Close translation bar"));
  close_->setFlat(true);
  // In a QDialog an auto-default button can be pressed by Enter; turning that off leaves these to
  // a click or their own focus.
  for (QPushButton* button : {original_, translate_, close_}) {
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
  }
  // Calling an empty std::function throws, so each callback is tested first and an unset one makes
  // its button do nothing.
  connect(original_, &QPushButton::clicked, this, [this] {
    if (callbacks_.original) callbacks_.original();
  });
  connect(translate_, &QPushButton::clicked, this, [this] {
    if (callbacks_.translate) callbacks_.translate();
  });
  connect(close_, &QPushButton::clicked, this, [this] {
    if (callbacks_.close) callbacks_.close();
  });
  row->addWidget(original_);
  row->addWidget(translate_);
  row->addStretch(1);
  row->addWidget(close_);
  // Runs last because it styles both choice buttons; translated_ is still false here, so the
  // original starts as the highlighted one.
  restyle();
}

void TranslationBar::setTranslated(bool translated) {
  if (translated_ == translated) return;
  translated_ = translated;
  restyle();
}

void TranslationBar::setTargetLabel(const QString& label) { translate_->setText(label); }

void TranslationBar::restyle() {
  const QColor accent = page_kit::primary(this);
  QColor tint = accent;
  tint.setAlphaF(0.12);
  // The tint is the accent at 12% opacity. It needs the HexArgb form, as the default name() drops
  // the alpha and would give a solid fill.
  const QString chosen = QStringLiteral(
                             "border: 1.5px solid %1; background: %2; font-weight: 700;"
                             " border-radius: 14px; padding: 4px 12px;")
                             .arg(accent.name(), tint.name(QColor::HexArgb));
  const QString plain = QStringLiteral(
                            "border: 1px solid %1; background: transparent; font-weight: 400;"
                            " border-radius: 14px; padding: 4px 12px;")
                            .arg(page_kit::outline(this).name());
  original_->setStyleSheet(translated_ ? plain : chosen);
  translate_->setStyleSheet(translated_ ? chosen : plain);
}

void TranslationBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  QColor shadow(0, 0, 0, 18);
  // Order matters: the background goes first, then the faint 3-pixel shadow, then the outline over
  // the shadow's top row. The layout's top margin of 7 keeps the buttons below all of it.
  painter.fillRect(QRect(0, 0, width(), 3), shadow);
  painter.setPen(page_kit::outline(this));
  painter.drawLine(0, 0, width(), 0);
}

}  // namespace varnel::browser
