/*
 * Builds and paints the find-in-page row and turns its input into two callbacks, one to search
 * forward or back and one to close. Enter in the field and the next button both search forward,
 * and the previous button searches back. The result comes back separately through setFound(),
 * which drives the status label.
 */
#include "varnel/browser/page/find_bar.h"

#include "varnel/browser/widgets/window_caption_glyph.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace varnel::browser {

namespace {

QToolButton* barButton(const QString& name, const QString& text, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  // The tooltip is chosen by object name, and a name other than the two find ones gets "Close". A
  // new button needs its own case here.
  button->setToolTip(name == u"find-previous" ? QStringLiteral("Previous match")
                     : name == u"find-next"   ? QStringLiteral("Next match")
                                              : QStringLiteral("Close"));
  // The visible text is only a symbol, so assistive tools are given the words of the tooltip.
  button->setAccessibleName(button->toolTip());
  button->setAutoRaise(true);
  button->setFixedSize(32, 32);
  return button;
}

QIcon searchIcon(const QColor& color) {
  // 36 by 36 real pixels at a ratio of 2 make 18 by 18 logical ones, so the symbol is drawn in 0
  // to 18 coordinates and stays sharp on a high-density screen.
  QPixmap pixmap(QSize(18, 18) * 2);
  pixmap.setDevicePixelRatio(2);
  // A new pixmap holds undefined pixels until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  design::paintBrowserSymbol(painter, design::BrowserSymbol::search, QRectF(0, 0, 18, 18), color);
  return QIcon(pixmap);
}

}  // namespace

FindBar::FindBar(Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      callbacks_(std::move(callbacks)),
      field_(new QLineEdit(this)),
      status_(new QLabel(this)),
      previous_(barButton(QStringLiteral("find-previous"), QStringLiteral("↑"), this)),
      next_(barButton(QStringLiteral("find-next"), QStringLiteral("↓"), this)),
      close_(barButton(QStringLiteral("find-close"), QStringLiteral("✕"), this)) {
  setObjectName(QStringLiteral("find-bar"));
  // A click on the bar's buttons or its background leaves the keys in the field, where they were.
  setFocusProxy(field_);
  field_->setObjectName(QStringLiteral("find-field"));
  field_->setPlaceholderText(QStringLiteral("Find in page"));
  design::useKitTextMenu(field_);
  field_->setFixedHeight(36);
  field_->setFont(design::TextScale::font(this, 14));
  field_->setClearButtonEnabled(false);
  // The colour is read once, here; a later palette change does not redraw this icon.
  field_->addAction(searchIcon(palette().color(QPalette::PlaceholderText)), QLineEdit::LeadingPosition);
  status_->setObjectName(QStringLiteral("find-status"));
  status_->setTextFormat(Qt::PlainText);
  status_->setFont(design::TextScale::font(this, 12));
  status_->hide();

  auto* row = new QHBoxLayout(this);
  // With the 36-pixel field the row needs 4 + 36 + 5 = 45 pixels; the last of them is where
  // paintEvent() draws the bottom line.
  row->setContentsMargins(12, 4, 12, 5);
  row->setSpacing(6);
  // The field alone stretches, so it takes up the room of the status label while that is hidden.
  row->addWidget(field_, 1);
  row->addWidget(status_);
  row->addWidget(previous_);
  row->addWidget(next_);
  row->addWidget(close_);

  // Both callbacks must be set, because calling an empty std::function throws.
  connect(field_, &QLineEdit::returnPressed, this, [this] { callbacks_.find(true); });
  connect(previous_, &QToolButton::clicked, this, [this] { callbacks_.find(false); });
  connect(next_, &QToolButton::clicked, this, [this] { callbacks_.find(true); });
  connect(close_, &QToolButton::clicked, this, [this] { callbacks_.close(); });
}

void FindBar::setFound(std::optional<bool> found) {
  status_->setVisible(found.has_value());
  // The old text stays in the hidden label and is replaced before the next result is painted.
  if (!found) return;
  status_->setText(*found ? QStringLiteral("Found") : QStringLiteral("Not found"));
  status_->setStyleSheet(*found ? QStringLiteral("color: #2e7d32;") : QStringLiteral("color: #808080;"));
}

void FindBar::paintEvent(QPaintEvent*) {
  // Read at each paint, so the background follows a palette change at the next repaint.
  const bool dark = isDarkPalette(palette());
  QPainter painter(this);
  painter.fillRect(rect(), dark ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white));
  painter.fillRect(QRect(0, height() - 1, width(), 1),
                   dark ? QColor(0x33, 0x33, 0x33) : QColor(0xe0, 0xe0, 0xe0));
}

}  // namespace varnel::browser
