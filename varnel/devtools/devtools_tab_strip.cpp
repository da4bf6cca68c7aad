/*
 * Lays out one button for each entry of kDevToolsTabs in a sideways-scrolling row and paints the
 * buttons by hand. A click only passes the tab's number to the callback. The mark moves when
 * setSelected is called on the strip, which updates every button so that no earlier mark remains.
 */
#include "varnel/devtools/devtools_tab_strip.h"

#include "varnel/devtools/devtools_tabs.h"
#include "varnel/devtools/panel_kit.h"
#include "varnel_design/kit/text_scale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>

namespace varnel::devtools {

namespace {

constexpr int kTabGlyph = 16;
constexpr int kTabGap = 6;
constexpr int kTabPaddingH = 12;
constexpr int kTabHeight = 42;

}  // namespace

DevToolsTabStrip::DevToolsTabStrip(std::function<void(int number)> onSelected, QWidget* parent)
    : QScrollArea(parent) {
  setObjectName(QStringLiteral("devtools-tabs"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  kit::scrollSideways(this, kTabHeight);
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->setSpacing(2);
  for (const DevToolsTab& tab : kDevToolsTabs) {
    auto* button = new DevToolsTabButton(tab.number, QString::fromLatin1(tab.label), tab.glyph, row);
    // The number is captured by value, since the lambda outlives the loop variable.
    connect(button, &QAbstractButton::clicked, this,
            [onSelected, number = tab.number] { onSelected(number); });
    layout->addWidget(button);
    buttons_.append(button);
  }
  layout->addStretch(1);
  setWidget(row);
}

// A number that no tab has leaves every button unmarked, though selected_ still records it.
void DevToolsTabStrip::setSelected(int number) {
  selected_ = number;
  for (DevToolsTabButton* button : buttons_) button->setSelected(button->number() == number);
}

// Searches by number rather than by index, because the strip's order differs from the numbering:
// Performance is number 7 but stands sixth. Gives null for an unknown number.
DevToolsTabButton* DevToolsTabStrip::tab(int number) const {
  for (DevToolsTabButton* button : buttons_) {
    if (button->number() == number) return button;
  }
  return nullptr;
}

DevToolsTabButton::DevToolsTabButton(int number, const QString& label, std::optional<DevToolsGlyph> glyph,
                                     QWidget* parent)
    : QAbstractButton(parent), number_(number), glyph_(glyph) {
  setObjectName(QStringLiteral("devtools-tab-%1").arg(number));
  setText(label);
  setAccessibleName(label);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setFont(design::TextScale::font(this, 13, QFont::Normal));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

// Applies the current state again so that a tab already selected takes the new weight and
// underline at once.
void DevToolsTabButton::setSelectedLook(int underline, int weight) {
  underline_ = underline;
  selectedWeight_ = weight;
  setSelected(isChecked());
}

void DevToolsTabButton::setSelected(bool selected) {
  // The checked state is the tab's "selected" flag for assistive technology.
  setChecked(selected);
  setFont(design::TextScale::font(this, 13, selected ? selectedWeight_ : QFont::Normal));
  updateGeometry();
  update();
}

// Measures the label at the selected weight whatever the present state, so selecting a tab does
// not widen it and shift its neighbours. With a glyph and a 60 px label the width is 2 * 12 + 16 +
// 6 + 60 = 106.
QSize DevToolsTabButton::sizeHint() const {
  QFont bold = font();
  bold.setWeight(static_cast<QFont::Weight>(selectedWeight_));
  const int textWidth = QFontMetrics(bold).horizontalAdvance(text());
  return {2 * kTabPaddingH + (glyph_ ? kTabGlyph + kTabGap : 0) + textWidth, kTabHeight};
}

void DevToolsTabButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink = isChecked() ? kit::accent(this) : kit::muted(this);
  const int textWidth = fontMetrics().horizontalAdvance(text());
  const int glyphSpace = glyph_ ? kTabGlyph + kTabGap : 0;
  // Centres glyph, gap and label as one group, using the label's width in the current font. An
  // unselected label, usually narrower than the hint allows for, therefore stays in the middle.
  const double x = (width() - (glyphSpace + textWidth)) / 2.0;
  if (glyph_)
    paintDevToolsGlyph(painter, *glyph_, QRectF(x, (height() - kTabGlyph) / 2.0, kTabGlyph, kTabGlyph), ink);
  painter.setPen(ink);
  painter.setFont(font());
  painter.drawText(QRectF(x + glyphSpace, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
  if (isChecked()) painter.fillRect(QRectF(4, height() - underline_, width() - 8, underline_), ink);
}

}  // namespace varnel::devtools
