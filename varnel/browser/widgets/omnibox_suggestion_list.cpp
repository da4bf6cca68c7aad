/*
 * Builds the omnibox dropdown: an optional note, up to eight suggestion rows and an optional row
 * that asks the assistant. setRows stores the complete state and rebuild replaces all the row
 * widgets from it, so even a moved highlight means new rows. Clicks leave through the pick, ask
 * and note callbacks, which may cause another rebuild while the clicked row is still running its
 * handler. Rows are looked up by object name, so retired widgets must lose their names at once.
 * Favicon boxes are the exception to rebuilding: they reload themselves when the icon source
 * reports their host.
 */
#include "varnel/browser/widgets/omnibox_suggestion_list.h"

#include "foundation/display_text.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/services/favicon_source.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/browser_icon.h"
#include "varnel_design/icons/engine_logo.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/text_scale.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace varnel::browser {
namespace {

// Takes a whole grapheme, so a letter keeps its combining marks and a surrogate pair is not split.
// "example.com" gives "E"; an empty text gives a dot, so the tile is not blank.
QString firstCharacter(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("·");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  // The finder answers -1 when it has no further boundary; one code unit is taken then.
  const qsizetype end = finder.toNextBoundary();
  return text.left(end > 0 ? end : 1).toUpper();
}

// The format is set to plain before the text goes in, so markup in a page title appears literally
// instead of being rendered. With text interaction off, the label lets mouse presses through to
// the row it sits in.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(foundation::cutForDisplay(text));
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  return label;
}

// One clickable row; its background is tinted while highlighted.
class SuggestionRow : public QWidget {
 public:
  // The highlight is fixed for the life of the row. `onClick` is called without a test, so it must
  // not be empty.
  SuggestionRow(bool highlighted, std::function<void()> onClick, QWidget* parent)
      : QWidget(parent), highlighted_(highlighted), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
    // Mirrors the member for readers outside; paintEvent uses the member, not this property.
    setProperty("highlighted", highlighted);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!highlighted_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = palette().color(QPalette::Highlight);
    // A window lightness below 128 counts as a dark theme, where the tint needs 20 percent opacity
    // to show; on a light one 8 percent is enough.
    tint.setAlphaF(palette().color(QPalette::Window).lightness() < 128 ? 0.20 : 0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // The inset of 1 pixel above and below leaves a gap of 2 between the tints of adjoining rows.
    painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 10, 10);
  }
  // QWidget ignores a press by default, and the release would then go to whichever parent accepted
  // it. Accepting it here brings the release to this row.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Acts on release, so dragging off the row before letting go cancels the click. The callback
    // may retire this very row, so nothing that uses the row should follow it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onClick_();
  }

 private:
  bool highlighted_;
  std::function<void()> onClick_;
};

// A fixed-size painted mark.
class Mark : public QWidget {
 public:
  // Has no mouse handling of its own, so a click on the mark passes on to the row around it.
  Mark(int size, std::function<void(QPainter&, const QRectF&, const QColor&)> paint, QWidget* parent)
      : QWidget(parent), paint_(std::move(paint)) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The colour is asked for at each paint rather than stored, so a repaint picks up a changed
    // theme.
    paint_(painter, QRectF(rect()), design::ambientIconColor(this));
  }

 private:
  std::function<void(QPainter&, const QRectF&, const QColor&)> paint_;
};

}  // namespace

// Members are initialised in the order they are declared, and the letter is made from host_, so
// host_ has to stay declared ahead of letter_. `icons` may be null; the box then shows the letter
// for good.
OmniboxFaviconBox::OmniboxFaviconBox(const QString& url, services::FaviconSource* icons, QWidget* parent)
    : QWidget(parent),
      url_(url),
      host_(UrlCleaner::host(url)),
      letter_(firstCharacter(host_)),
      icons_(icons) {
  setFixedSize(24, 24);
  // Must come before load and connect, which both use the source without testing it.
  if (!icons_) return;
  load();
  // Having `this` as context ends the connection with the box. That is needed because rebuild
  // discards boxes while the source carries on.
  connect(icons_, &services::FaviconSource::updated, this, [this](const QString& host) {
    // The signal names the host whose icon changed; boxes for other hosts skip the decoding and
    // the repaint.
    if (host != host_) return;
    load();
    update();
  });
}

void OmniboxFaviconBox::load() {
  // Bytes that do not decode count as no icon: the letter stays.
  const std::optional<QByteArray> bytes = icons_->iconFor(url_);
  QImage decoded = bytes ? QImage::fromData(*bytes) : QImage();
  // Assigned in both cases, so an icon that has gone or no longer decodes clears the old image and
  // brings the letter back.
  image_ = decoded.isNull() ? std::nullopt : std::optional<QImage>(std::move(decoded));
}

void OmniboxFaviconBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 6, 6);
  QColor neutral = palette().color(QPalette::WindowText);
  neutral.setAlphaF(0.08);
  // The neutral tile lies under the icon as well, and shows through transparent parts and beside
  // an icon that is not square.
  painter.fillPath(clip, neutral);
  if (image_ && !image_->isNull()) {
    painter.setClipPath(clip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales up as well as down, keeping the proportions: a 32 by 16 icon becomes 24 by 12 and is
    // drawn 6 pixels from the top.
    const QSizeF fitted = QSizeF(image_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, *image_);
    return;
  }
  QColor muted = palette().color(QPalette::WindowText);
  muted.setAlphaF(0.6);
  painter.setPen(muted);
  painter.setFont(design::TextScale::font(this, 11, QFont::Bold));
  painter.drawText(rect(), Qt::AlignCenter, letter_);
}

// column_ is created without a parent and belongs to the scroll area once setWidget has taken it.
// `pick` and `ask` are called untested when a row is clicked, so both must be set.
OmniboxSuggestionsOverlay::OmniboxSuggestionsOverlay(Pick pick, Ask ask, services::FaviconSource* icons,
                                                     QWidget* parent)
    : QWidget(parent),
      pick_(std::move(pick)),
      ask_(std::move(ask)),
      icons_(icons),
      scroll_(new QScrollArea(this)),
      column_(new QWidget),
      layout_(new QVBoxLayout(column_)) {
  setObjectName(QStringLiteral("omnibox-suggestions"));
  layout_->setContentsMargins(0, 8, 0, 8);
  layout_->setSpacing(0);
  scroll_->setWidget(column_);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Rows take the width of the viewport and long titles are elided, so there is nothing to scroll
  // sideways.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);
  // A child widget has no background of its own by default; without the fill, what lies behind the
  // list would show between the rows.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  rebuild();
}

// Replaces the whole state: a note or ask row that is not passed again disappears. `highlighted`
// counts from the first suggestion, with the ask row after the last. With three rows, 0 to 2 are
// suggestions, 3 is the ask row and -1 highlights none.
void OmniboxSuggestionsOverlay::setRows(const OmniboxSuggestionList& rows,
                                        const std::optional<OmniboxSuggestion>& askRow, int highlighted,
                                        const std::optional<services::OmniboxNote>& note) {
  // The highlight is not adjusted to this limit, so it has to be counted over the rows kept: with
  // ten passed, the ask row is 8, not 10.
  rows_ = rows.mid(0, 8);
  askRow_ = askRow;
  highlighted_ = highlighted;
  note_ = note;
  rebuild();
}

// Takes the same index as the highlight. The result is null when no such row exists, including the
// ask index while there is no ask row.
QWidget* OmniboxSuggestionsOverlay::rowWidget(int index) const {
  const QString name = index == rowCount() ? QStringLiteral("omnibox-ask-row")
                                           : QStringLiteral("omnibox-suggestion-%1").arg(index);
  return column_->findChild<QWidget*>(name);
}

bool OmniboxSuggestionsOverlay::hasDivider() const {
  return column_->findChild<QFrame*>(QStringLiteral("omnibox-divider")) != nullptr;
}

// The line under the field, first in the list, with its button at its end.
void OmniboxSuggestionsOverlay::addNote() {
  // note_ is read without a test, so rebuild must call this only while a note is set.
  auto* line = new QWidget(column_);
  line->setObjectName(QStringLiteral("omnibox-note"));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(14, 6, 14, 8);
  row->setSpacing(12);
  auto* text = plainLabel(note_->text, line);
  text->setObjectName(QStringLiteral("omnibox-note-text"));
  text->setWordWrap(true);
  text->setFont(design::TextScale::font(this, 13, QFont::Medium));
  row->addWidget(text, 1);
  if (!note_->action.isEmpty()) {
    auto* action = new QPushButton(note_->action, line);
    action->setObjectName(QStringLiteral("omnibox-note-action"));
    // Pressing the button must not take the focus from the address field, which would report the
    // loss as the end of the edit.
    action->setFocusPolicy(Qt::NoFocus);
    action->setCursor(Qt::PointingHandCursor);
    action->setFont(design::TextScale::font(this, 13, QFont::DemiBold));
    // Drawn in the accent colour, the one thing on the line to press.
    action->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                         "border-radius: 14px; padding: 6px 14px; }")
                              .arg(palette().color(QPalette::Highlight).name(),
                                   palette().color(QPalette::HighlightedText).name()));
    // The typed text is copied into the handler because note_ can be replaced while the click is
    // still running. noteAction_ is looked up at the click, so it can be set after the note was
    // built.
    connect(action, &QPushButton::clicked, this, [this, typed = note_->typed] {
      if (noteAction_) noteAction_(typed);
    });
    row->addWidget(action);
  }
  layout_->addWidget(line);
}

// Measures the column instead of the scroll area, whose own hint is bounded however many rows it
// holds. This lets the popup grow with its content.
QSize OmniboxSuggestionsOverlay::sizeHint() const {
  return QSize(column_->sizeHint().width(), column_->sizeHint().height() + 2);
}

// The row that hands the text to the assistant, after a divider below the rows.
void OmniboxSuggestionsOverlay::addAskRow(int count) {
  // `count` is the number of suggestion rows above, and so also the ask row's highlight index.
  // With no rows there is nothing to divide.
  if (count > 0) {
    auto* divider = new QFrame(column_);
    divider->setObjectName(QStringLiteral("omnibox-divider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    layout_->addWidget(divider);
  }
  // The handler keeps its own copy of the value, since asking may lead to setRows and replace
  // askRow_ during the call.
  auto* ask = new SuggestionRow(
      highlighted_ == count, [this, value = askRow_->value] { ask_(value); }, column_);
  ask->setObjectName(QStringLiteral("omnibox-ask-row"));
  auto* line = new QHBoxLayout(ask);
  line->setContentsMargins(14, 8, 14, 8);
  line->setSpacing(12);
  line->addWidget(new Mark(
      24,
      [](QPainter& p, const QRectF& box, const QColor&) {
        design::paintEngineLogo(p, design::EngineLogo::olvekAi, box);
      },
      ask));
  auto* title = plainLabel(askRow_->title, ask);
  title->setObjectName(QStringLiteral("omnibox-row-title"));
  title->setFont(design::TextScale::font(this, 14, QFont::DemiBold));
  line->addWidget(title, 1);
  line->addWidget(new Mark(
      18,
      [](QPainter& p, const QRectF& box, const QColor& color) {
        design::paintChromeGlyph(p, design::ChromeGlyph::chevronRight, box, color);
      },
      ask));
  layout_->addWidget(ask);
}

void OmniboxSuggestionsOverlay::rebuild() {
  // Empties the layout from the front until takeAt returns null. This removes the closing stretch
  // too, an item without a widget; otherwise one more would pile up with each rebuild.
  while (QLayoutItem* item = layout_->takeAt(0)) {
    // A row may be rebuilt from inside its own click: it is retired now and deleted later.
    if (QWidget* old = item->widget()) {
      // Until its deferred deletion the old row is still a child of column_, and findChild would
      // return it in place of the new row of the same name. The names inside it are cleared for
      // the same reason.
      old->setObjectName(QString());
      for (QWidget* child : old->findChildren<QWidget*>()) child->setObjectName(QString());
      // Out of the layout but not yet deleted, the row would otherwise keep painting at its old
      // place under the new ones.
      old->hide();
      old->deleteLater();
    }
    // takeAt hands over the layout item, which is separate from its widget and is not used by the
    // running click, so it can go immediately.
    delete item;
  }
  if (note_) addNote();
  const int count = rowCount();
  for (int i = 0; i < count; ++i) {
    // A copy, not a reference: the click handler holds it, and picking a row may replace rows_
    // before the handler has returned.
    const OmniboxSuggestion row = rows_[i];
    auto* widget = new SuggestionRow(
        i == highlighted_,
        [this, row] {
          // A suggestion of this kind behaves like the ask row at the bottom: its value goes to
          // the assistant instead of the row being picked.
          if (row.kind == OmniboxSuggestionKind::askVarnel)
            ask_(row.value);
          else
            pick_(row);
        },
        column_);
    widget->setObjectName(QStringLiteral("omnibox-suggestion-%1").arg(i));
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(14, 8, 14, 8);
    line->setSpacing(12);
    // Both search kinds get the magnifier. Other kinds, askVarnel among them, get a favicon box
    // made from their value.
    if (row.kind == OmniboxSuggestionKind::search || row.kind == OmniboxSuggestionKind::webSearch) {
      line->addWidget(new Mark(
          20,
          [](QPainter& p, const QRectF& box, const QColor& color) {
            design::paintBrowserSymbol(p, design::BrowserSymbol::search, box, color);
          },
          widget));
    } else {
      line->addWidget(new OmniboxFaviconBox(row.value, icons_, widget));
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // A page title or an address longer than the row ends in an ellipsis, its whole text in the tooltip.
    auto* title = new design::ElidedLabel(foundation::cutForDisplay(row.title), 1, widget);
    title->setObjectName(QStringLiteral("omnibox-row-title"));
    title->setFont(design::TextScale::font(this, 14, QFont::Medium));
    texts->addWidget(title);
    // An empty subtitle adds no label, so the title does not share the row with a blank second
    // line.
    if (!row.subtitle.isEmpty()) {
      auto* subtitle = new design::ElidedLabel(foundation::cutForDisplay(row.subtitle), 1, widget);
      subtitle->setFont(design::TextScale::font(this, 11.5));
      subtitle->setForegroundRole(QPalette::PlaceholderText);
      texts->addWidget(subtitle);
    }
    line->addLayout(texts, 1);
    if (row.kind == OmniboxSuggestionKind::openTab) {
      auto* badge = plainLabel(QStringLiteral("Switch to tab"), widget);
      badge->setFont(design::TextScale::font(this, 10.5, QFont::DemiBold));
      badge->setForegroundRole(QPalette::Highlight);
      line->addWidget(badge);
    }
    layout_->addWidget(widget);
  }
  if (askRow_) addAskRow(count);
  // Takes up spare height at the bottom, so a few rows stay at the top at their own height instead
  // of spreading out.
  layout_->addStretch();
  // New rows count in the size the popup takes only once they are shown; left to be shown with the list,
  // they would leave it an empty strip.
  for (int i = 0; i < layout_->count(); ++i) {
    // The stretch is an item without a widget, hence the test.
    if (QWidget* row = layout_->itemAt(i)->widget()) row->show();
  }
  // The size hint depends on the rows just built; this tells a layout holding the list to ask for
  // it again.
  updateGeometry();
}

}  // namespace varnel::browser
