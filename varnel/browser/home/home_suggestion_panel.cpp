/*
 * Shows the note, the suggestion rows and the ask row as a column of widgets under the search box.
 * The setters store their part of the state and call rebuild(), which retires the old widgets and
 * makes new ones from that state, so no row is updated in place. Rows paint themselves and hand a
 * press back through a callback, which the panel sends on as a signal. A press may thus lead to a
 * rebuild while the pressed row is still running its handler, which is why old widgets are deleted
 * later.
 */
#include "varnel/browser/home/home_suggestion_panel.h"

#include "varnel/browser/home/home_glyphs.h"
#include "varnel/browser/home/home_look.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/text_scale.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace varnel::browser {

namespace {

using GlyphPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// SuggestionRow calls the painter without a check, and an empty std::function throws when called,
// so each new icon value needs a case here.
GlyphPainter glyphFor(HomeSuggestionIcon icon) {
  switch (icon) {
    case HomeSuggestionIcon::search:
      return [](QPainter& p, const QRectF& box, const QColor& c) {
        design::paintBrowserSymbol(p, design::BrowserSymbol::search, box, c);
      };
    case HomeSuggestionIcon::history:
      return [](QPainter& p, const QRectF& box, const QColor& c) {
        paintHomeGlyph(p, HomeGlyph::clock, box, c);
      };
    case HomeSuggestionIcon::bookmark:
      return [](QPainter& p, const QRectF& box, const QColor& c) {
        paintHomeGlyph(p, HomeGlyph::bookmark, box, c);
      };
    case HomeSuggestionIcon::tab:
      return
          [](QPainter& p, const QRectF& box, const QColor& c) { paintHomeGlyph(p, HomeGlyph::tab, box, c); };
    case HomeSuggestionIcon::site:
      return [](QPainter& p, const QRectF& box, const QColor& c) {
        design::paintChromeGlyph(p, design::ChromeGlyph::globe, box, c);
      };
  }
  return {};
}

// One pressable row: an icon, a one-line title cut with an ellipsis and an optional grey badge.
class SuggestionRow : public QWidget {
 public:
  SuggestionRow(GlyphPainter glyph, const QString& title, const QString& badge, bool highlighted,
                std::function<void()> press, QWidget* parent)
      : QWidget(parent),
        glyph_(std::move(glyph)),
        title_(title),
        badge_(badge),
        highlighted_(highlighted),
        press_(std::move(press)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(40);
    // The title is painted and not held in a label, so assistive tools need it as a name.
    setAccessibleName(title);
    setProperty("highlighted", highlighted);
  }

  const QString& title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = homeIsDark(this);
    // The pointer and the key highlight are independent, so two rows can be filled at once.
    if (underMouse() || highlighted_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(dark ? QColor(0xFF26262C) : QColor(0xFFF2F1F6));
      painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 10, 10);
    }
    const QColor ink = dark ? QColor(0xFFF4F4F6) : QColor(0xFF141416);
    const QColor grey = dark ? QColor(0xFF9A9AA3) : QColor(0xFF6B6B74);
    // Centred in the row: (40 - 18) / 2 puts the icon 11 pixels from the top. It ends at 34, and
    // the title starts 12 further on, at 46.
    glyph_(painter, QRectF(16, (height() - 18) / 2.0, 18, 18), grey);
    // The panel's style sheet would hold an inherited font at the size it had then: the row sizes its own.
    const QFont titleFont = design::TextScale::font(this, 14);
    const QFontMetrics metrics(titleFont);
    int right = width() - 16;
    if (!badge_.isEmpty()) {
      const QFont small = design::TextScale::font(this, 11);
      painter.setFont(small);
      const int badgeWidth = QFontMetrics(small).horizontalAdvance(badge_);
      painter.setPen(grey);
      painter.drawText(QRect(right - badgeWidth, 0, badgeWidth, height()), Qt::AlignVCenter, badge_);
      // The badge takes its width and a gap of 12 from the title: in a row 400 wide, a badge of 60
      // moves the right edge from 384 to 312 and leaves the title 266.
      right -= badgeWidth + 12;
    }
    painter.setFont(titleFont);
    painter.setPen(ink);
    // In a very narrow panel the difference would turn negative; zero keeps the box valid.
    const QRect textBox(46, 0, std::max(0, right - 46), height());
    painter.drawText(textBox, Qt::AlignVCenter, metrics.elidedText(title_, Qt::ElideRight, textBox.width()));
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    // Acts on release inside the row, so dragging off it before letting go cancels the press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      // Stays the last step, since the callback may retire this row.
      press_();
    }
  }

 private:
  GlyphPainter glyph_;
  QString title_;
  QString badge_;
  bool highlighted_;
  std::function<void()> press_;
};

}  // namespace

HomeSuggestionPanel::HomeSuggestionPanel(QWidget* parent) : QFrame(parent), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("home-suggestions"));
  layout_->setContentsMargins(0, 6, 0, 6);
  layout_->setSpacing(0);
  // The ask row is on by default, so a new panel starts with that row alone.
  setRows({});
}

void HomeSuggestionPanel::setRows(const QList<HomeSuggestion>& rows, bool askRow) {
  rows_ = rows;
  askRow_ = askRow;
  // The old index belonged to the old rows and could point at a different suggestion now.
  highlighted_ = -1;
  rebuild();
}

void HomeSuggestionPanel::setHighlighted(int highlighted) {
  // Saves a rebuild when the highlight stays put. The range is not checked; an index that fits no
  // row simply highlights nothing.
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  rebuild();
}

void HomeSuggestionPanel::setNote(const std::optional<services::OmniboxNote>& note) {
  // Skips only the case of no note before and none after; setting an equal note again still
  // rebuilds.
  if (!note && !note_) return;
  note_ = note;
  rebuild();
}

void HomeSuggestionPanel::rebuild() {
  // takeAt() returns null once the layout is empty, which ends the loop.
  while (QLayoutItem* item = layout_->takeAt(0)) {
    // A row may be rebuilt from inside its own press: it is retired now and deleted later.
    if (QWidget* widget = item->widget()) {
      // Retired widgets stay children of the panel until the event loop deletes them. Without
      // their names, a lookup by object name finds only the new ones.
      widget->setObjectName(QString());
      for (QWidget* child : widget->findChildren<QWidget*>()) child->setObjectName(QString());
      widget->hide();
      widget->deleteLater();
    }
    // takeAt() hands over the layout item; deleting it does not delete the widget.
    delete item;
  }
  if (note_) addNote();
  for (qsizetype at = 0; at < rows_.size(); ++at) {
    // The callback below captures a copy, so the suggestion it emits outlives a change of rows_
    // made during the press.
    const HomeSuggestion row = rows_.at(at);
    auto* widget = new SuggestionRow(
        glyphFor(row.icon), row.title, row.badge, at == highlighted_, [this, row] { emit chosen(row); },
        this);
    widget->setObjectName(QStringLiteral("home-suggestion"));
    layout_->addWidget(widget);
  }
  if (askRow_) {
    // The ask row's index follows the last suggestion: 3 after three rows, 0 when there are none.
    auto* ask = new SuggestionRow(
        [](QPainter& p, const QRectF& box, const QColor&) {
          // The row goes on to use the same painter for its texts, so the pen and brush are put
          // back.
          p.save();
          p.setRenderHint(QPainter::Antialiasing);
          p.setPen(Qt::NoPen);
          p.setBrush(QColor(0xFF5748FF));
          p.drawEllipse(box);
          p.restore();
          design::paintBrowserSymbol(p, design::BrowserSymbol::assistant, box.adjusted(3, 3, -3, -3),
                                     Qt::white);
        },
        QStringLiteral("Ask Olvek about this"), QString(), highlighted_ == rows_.size(),
        [this] { emit askChosen(); }, this);
    ask->setObjectName(QStringLiteral("home-ask-olvek"));
    layout_->addWidget(ask);
  }
  refreshLook();
}

// The line under the box, first in the panel, with its button at its end.
void HomeSuggestionPanel::addNote() {
  const bool dark = homeIsDark(this);
  auto* line = new QWidget(this);
  line->setObjectName(QStringLiteral("home-note"));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(16, 6, 16, 6);
  row->setSpacing(12);
  auto* text = new QLabel(line);
  text->setObjectName(QStringLiteral("home-note-text"));
  // Shows markup characters as written; by default QLabel may take such text for rich text.
  text->setTextFormat(Qt::PlainText);
  text->setText(note_->text);
  text->setWordWrap(true);
  text->setFont(design::TextScale::font(this, 13, QFont::Medium));
  text->setStyleSheet(
      QStringLiteral("color: %1;").arg(dark ? QStringLiteral("#F4F4F6") : QStringLiteral("#141416")));
  // The stretch gives the text the free width and keeps the button at the right end.
  row->addWidget(text, 1);
  if (!note_->action.isEmpty()) {
    auto* action = new QPushButton(note_->action, line);
    action->setObjectName(QStringLiteral("home-note-action"));
    action->setFocusPolicy(Qt::NoFocus);
    action->setCursor(Qt::PointingHandCursor);
    action->setFont(design::TextScale::font(this, 13, QFont::DemiBold));
    action->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px;"
                       " padding: 6px 14px; }")
            .arg(dark ? QStringLiteral("#9287FF") : QStringLiteral("#5748FF")));
    // typed is copied into the callback, as note_ may be replaced before or during the click.
    connect(action, &QPushButton::clicked, this,
            [this, typed = note_->typed] { emit noteActionChosen(typed); });
    row->addWidget(action);
  }
  layout_->addWidget(line);
}

void HomeSuggestionPanel::refreshLook() {
  const bool dark = homeIsDark(this);
  // The selector names the panel, so the border and background do not spread to the rows inside
  // it.
  setStyleSheet(
      QStringLiteral("#home-suggestions { background: %1; border: 1px solid %2; border-radius: 18px; }")
          .arg(dark ? QStringLiteral("#1C1C20") : QStringLiteral("#FFFFFF"),
               dark ? QStringLiteral("#2E2E35") : QStringLiteral("#E4E4EA")));
}

}  // namespace varnel::browser
