/*
 * Builds the widgets, fonts and colours the panels share. Colours are read from the palette of the
 * widget handed in; each factory creates its widget under the given parent, whose destruction
 * takes the widget along. Glyphs and the logo are painted anew at each paint instead of being kept
 * as images. Long text passes through two steps that belong together: breakable labels hold
 * invisible break marks, and an event filter takes them out again when the user copies.
 */
#include "varnel/devtools/panel_kit.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_icon.h"
#include "varnel_design/icons/engine_logo.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/plain_text.h"
#include "varnel_design/kit/progress_ring.h"
#include "varnel_design/kit/text_scale.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace varnel::devtools::kit {

namespace {

// Puts what the user copies of a breakable label on the clipboard without its break marks, by the copy
// keys and, where the system has one, in the selection a mouse selection makes.
class CopyWithoutBreaks : public QObject {
 public:
  explicit CopyWithoutBreaks(QLabel* label) : QObject(label), label_(label) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning true ends the event here; otherwise the label would handle the same key and copy
    // its text with the marks still in it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
      put(QClipboard::Clipboard);
      return true;
    }
    // The release itself goes on to the label, so the label can finish the selection. The timer
    // runs with this filter as its context and is dropped if the label is destroyed first.
    if (event->type() == QEvent::MouseButtonRelease && QGuiApplication::clipboard()->supportsSelection()) {
      // After the label has set the selection itself.
      QTimer::singleShot(0, this, [this] { put(QClipboard::Selection); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void put(QClipboard::Mode mode) const {
    const QString selected = label_->selectedText().remove(QChar(0x200B));
    // With nothing selected the clipboard keeps what it held, so a mere click in the label does
    // not wipe it.
    if (!selected.isEmpty()) QGuiApplication::clipboard()->setText(selected, mode);
  }

  // Also this filter's parent: the filter is destroyed with the label, so the pointer needs no
  // check.
  QLabel* label_;
};

class GlyphIcon : public QWidget {
 public:
  GlyphIcon(DevToolsGlyph glyph, int size, QColor color, QWidget* parent)
      : QWidget(parent), glyph_(glyph), color_(color) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // An invalid colour means that none was given. The ambient colour is looked up at each paint
    // rather than stored, so a repaint picks up a changed one.
    paintDevToolsGlyph(painter, glyph_, QRectF(rect()),
                       color_.isValid() ? color_ : design::ambientIconColor(this));
  }

 private:
  DevToolsGlyph glyph_;
  QColor color_;
};

class AiMark : public QWidget {
 public:
  AiMark(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    // The mark is only painted, so a screen reader has nothing but this name to announce.
    setAccessibleName(QStringLiteral("Olvek AI"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    design::paintEngineLogo(painter, design::EngineLogo::olvekAi, QRectF(rect()));
  }
};

}  // namespace

// Lightness runs from 0 to 255 and is split in the middle: a window of #202020 has 32 and is dark,
// a white one has 255 and is light.
bool isDark(const QWidget* widget) { return widget->palette().color(QPalette::Window).lightness() < 128; }

QColor accent(const QWidget* widget) { return browser::page_kit::primary(widget); }

QColor muted(const QWidget* widget) { return browser::page_kit::muted(widget); }

QColor errorColor(const QWidget* widget) { return isDark(widget) ? QColor(0xFFCF6679) : QColor(0xFFB00020); }

QColor outline(const QWidget* widget) { return browser::page_kit::outline(widget); }

QColor tint(QColor color, double opacity) {
  color.setAlphaF(opacity);
  return color;
}

QFont mono(const QWidget* widget, double pixelSize, int weight) {
  QFont font = design::TextScale::font(widget, pixelSize, weight);
  // The families are tried in order; the style hint below guides the choice when none of them is
  // installed.
  font.setFamilies(
      {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

QLabel* label(const QString& text, double pixelSize, int weight, QWidget* parent) {
  return browser::page_kit::plainLabel(text, pixelSize, weight, parent);
}

QLabel* mutedLabel(const QString& text, double pixelSize, QWidget* parent) {
  QLabel* shown = label(text, pixelSize, QFont::Normal, parent);
  browser::page_kit::setMuted(shown);
  return shown;
}

QLabel* selectableLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* shown = new QLabel(text, parent);
  // By default QLabel guesses the format from the text, and page text such as <b>x</b> would show
  // as a bold x instead of as it is written.
  shown->setTextFormat(Qt::PlainText);
  shown->setFont(font);
  shown->setWordWrap(true);
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return shown;
}

QLabel* breakableSelectableLabel(const QString& text, const QFont& font, QWidget* parent) {
  // From here on the label's text() holds the marks as well, so code that needs the exact text
  // must keep the string it passed in.
  QLabel* shown = selectableLabel(design::breakableText(text), font, parent);
  // The label's own menu would copy the break marks.
  shown->setContextMenuPolicy(Qt::NoContextMenu);
  shown->installEventFilter(new CopyWithoutBreaks(shown));
  return shown;
}

design::IconButton* glyphButton(DevToolsGlyph glyph, const QString& tooltip, std::function<void()> onPressed,
                                QWidget* parent, int size, double glyphSize) {
  auto* button =
      new design::IconButton([glyph](QPainter& painter, const QRectF& box,
                                     const QColor& color) { paintDevToolsGlyph(painter, glyph, box, color); },
                             tooltip, QSize(size, size), parent);
  button->setGlyphSize(glyphSize);
  // Calling an empty function would throw, so without a callback nothing is connected. The
  // connection ends with the button; whatever the callback captures must live at least as long.
  if (onPressed)
    QObject::connect(button, &QAbstractButton::clicked, button, [run = std::move(onPressed)] { run(); });
  return button;
}

QWidget* glyphIcon(DevToolsGlyph glyph, int size, QWidget* parent, QColor color) {
  return new GlyphIcon(glyph, size, color, parent);
}

QWidget* aiMark(int size, QWidget* parent) { return new AiMark(size, parent); }

QWidget* centredNote(const QString& text, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setObjectName(QStringLiteral("devtools-note"));
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  // With wrapping on, the text takes the width there is and grows downwards, so only vertical
  // scrolling is needed.
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QLabel* shown = mutedLabel(text, 13, area);
  shown->setAlignment(Qt::AlignCenter);
  shown->setWordWrap(true);
  shown->setContentsMargins(16, 16, 16, 16);
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  area->setWidget(shown);
  return area;
}

QWidget* message(DevToolsGlyph glyph, const QString& text, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("devtools-message"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 16, 16, 16);
  // This stretch and the one at the end share the spare height equally, which keeps the glyph and
  // text in the middle.
  column->addStretch(1);
  // The colour is read once, from the parent, which therefore must not be null.
  column->addWidget(glyphIcon(glyph, 28, box, muted(parent)), 0, Qt::AlignHCenter);
  QLabel* shown = mutedLabel(text, 13, box);
  shown->setAlignment(Qt::AlignCenter);
  shown->setWordWrap(true);
  column->addWidget(shown);
  column->addStretch(1);
  return box;
}

QWidget* progress(QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("devtools-progress"));
  auto* column = new QVBoxLayout(box);
  column->addWidget(new design::ProgressRing(24, 2.5, box), 0, Qt::AlignCenter);
  return box;
}

QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
  line->setFrameShadow(QFrame::Plain);
  line->setLineWidth(1);
  QPalette palette = line->palette();
  // A plain frame line is drawn in the WindowText colour, so that role is replaced on this line
  // alone. The parent is read here and must not be null.
  palette.setColor(QPalette::WindowText, outline(parent));
  line->setPalette(palette);
  if (orientation == Qt::Horizontal) {
    line->setFixedHeight(1);
  } else {
    line->setFixedWidth(1);
  }
  return line;
}

void scrollSideways(QScrollArea* strip, int height) {
  strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setFixedHeight(height);
  QScrollBar* bar = strip->horizontalScrollBar();
  // Once the strip has finished placing its tabs: a new height while it places them would leave them at
  // the height before.
  QObject::connect(
      bar, &QScrollBar::rangeChanged, strip,
      [strip, bar, height] {
        // The bar's height is added on top, so the tabs keep theirs: a strip 40 high with a 12 px
        // bar becomes 52 while there is something to scroll, and 40 again once the maximum is 0.
        // Each call adds a connection, so call this once for a strip.
        strip->setFixedHeight(height + (bar->maximum() > 0 ? bar->sizeHint().height() : 0));
      },
      Qt::QueuedConnection);
}

}  // namespace varnel::devtools::kit
