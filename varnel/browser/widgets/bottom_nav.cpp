/*
 * Builds a row of five self-painted buttons from a table of entries and passes the clicked entry's
 * index to one callback. The table is read once, in the constructor, so another tab count needs a
 * new widget. Each button paints its glyph through a function of one common signature, which lets
 * the shared symbol painters and the local tabs box stand side by side.
 */
#include "varnel/browser/widgets/bottom_nav.h"

#include "varnel/browser/widgets/menu_glyphs.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/plain_text.h"
#include "varnel_design/kit/text_scale.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace varnel::browser {

namespace {

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// The Tabs glyph: a rounded box holding "1", whatever the count.
void paintTabsBox(QPainter& p, const QRectF& box, const QColor& color) {
  // The frame is inset by 0.8, half the pen's width, so the whole stroke stays inside its 23 by 22
  // pixels.
  const QRectF frame(box.center().x() - 11.5, box.center().y() - 11, 23, 22);
  p.setPen(QPen(color, 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(frame.adjusted(0.8, 0.8, -0.8, -0.8), 6, 6);
  QFont font = p.font();
  font.setPixelSize(10);
  font.setBold(true);
  p.setFont(font);
  p.drawText(frame, Qt::AlignCenter, QStringLiteral("1"));
}

class NavButton : public QAbstractButton {
 public:
  // Without a glyphColor the glyph takes the text colour, read at each paint.
  NavButton(Glyph glyph, const QString& label, std::optional<QColor> glyphColor, QWidget* parent)
      : QAbstractButton(parent), glyph_(std::move(glyph)), glyphColor_(glyphColor) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // QAbstractButton offers no size hint of its own, so this keeps the button from collapsing.
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const QFont label = design::TextScale::font(this, 10);
    const int textHeight = QFontMetrics(label).height();
    // Centres glyph, gap and label as one block. At height 56 with a 13-pixel label, top is (56 -
    // 23 - 4 - 13) / 2 = 8, and the label starts at 8 + 27 = 35.
    const double top = (height() - 23 - 4 - textHeight) / 2.0;
    glyph_(p, QRectF(width() / 2.0 - 11.5, top, 23, 23), glyphColor_.value_or(ink));
    // Set after the glyph is drawn, since a glyph may change the painter's font, as paintTabsBox
    // does.
    p.setFont(label);
    p.setPen(ink);
    p.drawText(QRectF(0, top + 27, width(), textHeight), Qt::AlignCenter, text());
  }

 private:
  Glyph glyph_;
  std::optional<QColor> glyphColor_;
};

}  // namespace

VarnelBottomNav::VarnelBottomNav(std::function<void(int index)> onTap, int tabCount, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("bottom-nav"));
  const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
  const QColor accent = dark ? QColor(0xFF9287FF) : QColor(0xFF5748FF);
  struct Entry {
    Glyph glyph;
    QString label;
    // Not the position in the row: Tabs is the fourth button and reports 1.
    int index;
    QString tooltip;
    QString accessible;
    std::optional<QColor> color;
  };
  // The count goes only into the tool tip and accessible name of Tabs; with 3 tabs the name is "3
  // open tabs".
  const QString count = QString::number(tabCount);
  const QList<Entry> entries = {
      {[](QPainter& p, const QRectF& b, const QColor& c) { paintMenuGlyph(p, MenuGlyph::home, b, c); },
       QStringLiteral("Home"), 0, QStringLiteral("Home"), QStringLiteral("Home"), std::nullopt},
      {[](QPainter& p, const QRectF& b, const QColor& c) {
         design::paintBrowserSymbol(p, design::BrowserSymbol::search, b, c);
       },
       QStringLiteral("Search"), 2, QStringLiteral("Search"), QStringLiteral("Search"), std::nullopt},
      {[](QPainter& p, const QRectF& b, const QColor& c) {
         design::paintBrowserSymbol(p, design::BrowserSymbol::assistant, b, c);
       },
       QStringLiteral("AI"), 2, QStringLiteral("AI"), QStringLiteral("AI"), accent},
      {paintTabsBox, QStringLiteral("Tabs"), 1,
       QStringLiteral("Tabs (") + count + QStringLiteral(") · Hold for new tab"),
       count + QStringLiteral(" open tabs"), std::nullopt},
      {[](QPainter& p, const QRectF& b, const QColor& c) {
         design::paintChromeGlyph(p, design::ChromeGlyph::moreVertical, b, c);
       },
       QStringLiteral("Menu"), 3, QStringLiteral("Menu"), QStringLiteral("Menu"), std::nullopt},
  };
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(0);
  for (const Entry& entry : entries) {
    auto* button = new NavButton(entry.glyph, entry.label, entry.color, this);
    // Made from the label, as in "bottom-nav-ai", so labels must stay distinct.
    button->setObjectName(QStringLiteral("bottom-nav-") + entry.label.toLower());
    button->setToolTip(design::plainToolTip(entry.tooltip));
    button->setAccessibleName(entry.accessible);
    // Each button holds its own copy of onTap, which outlives the constructor's argument. An empty
    // onTap makes a click do nothing.
    connect(button, &QAbstractButton::clicked, this, [onTap, index = entry.index] {
      if (onTap) onTap(index);
    });
    row->addWidget(button, 1);
  }
}

void VarnelBottomNav::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
  painter.fillRect(rect(), dark ? QColor(0xFF18181A) : QColor(Qt::white));
  // The line lies in the row's top margin of 4, where no button covers it.
  painter.setPen(page_kit::outline(this));
  painter.drawLine(0, 0, width(), 0);
}

}  // namespace varnel::browser
