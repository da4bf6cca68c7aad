/*
 * Builds a scrolling page with a question box, ready-made suggestions and counts of captured
 * console errors and page loads. Typed questions and suggestions both go through send(), which
 * trims the text and hands it to the callback. The message and event lists are only counted for
 * the two labels and never added to the prompt. The small widgets at the top handle wrapping, the
 * card outline and the centred column.
 */
#include "varnel/devtools/ai_panel.h"

#include "varnel/devtools/devtools_button.h"
#include "varnel/devtools/panel_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel::devtools {

namespace {

// Used both as the column's maximum width and for the page's side margins; the two must agree for
// the column to stay centred.
constexpr int kMaxColumnWidth = 720;

// Buttons side by side, wrapping onto further lines when the width is short.
class WrapRow : public QWidget {
 public:
  explicit WrapRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }

  // The row has no layout object, so it must tell its parent itself that its size hint has
  // changed.
  void add(QWidget* child) {
    child->setParent(this);
    children_.append(child);
    updateGeometry();
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(width, false); }
  // The height depends on the width, so the hint measures at the current one. Before the first
  // layout the width may be zero and is raised to 1, which puts each child on its own line.
  QSize sizeHint() const override { return {width(), place(std::max(width(), 1), false)}; }
  QSize minimumSizeHint() const override { return {0, place(std::max(width(), 1), false)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }

 private:
  static constexpr int kGap = 8;

  // One routine both measures and places, so the height reported to the layout matches the real
  // arrangement. With a width of 300 and three children of 120 x 32, the second starts at 128 and
  // ends at 248; the third would end at 376, so it wraps to y = 40 and the result is 72. Without
  // children the result is 0.
  int place(int width, bool apply) const {
    int x = 0;
    int y = 0;
    int line = 0;
    for (QWidget* child : children_) {
      const QSize size = child->sizeHint();
      // A child wider than the row stays on its line if it is the first there; wrapping it would
      // only leave an empty line above.
      if (x > 0 && x + size.width() > width) {
        x = 0;
        y += line + kGap;
        line = 0;
      }
      if (apply) child->setGeometry(x, y, size.width(), size.height());
      x += size.width() + kGap;
      line = std::max(line, size.height());
    }
    return y + line;
  }

  QList<QWidget*> children_;
};

// A rounded card with a thin outline.
class Card : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kit::outline(this), 1));
    painter.setBrush(kit::tint(palette().color(QPalette::WindowText), 0.025));
    // The half-pixel inset keeps the whole outline inside the widget and its straight edges sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  }
};

// The page under the scroll view: its column fills the width up to the column's limit, centred.
class CentredPage : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // At a width of 1000 each side gets 140, which leaves exactly 720 for the column. At 740 the
    // half difference is only 10, so the 16-pixel minimum applies and the column shrinks to 708.
    // The page must have its layout before its first resize, as layout() is used unchecked.
    const int side = std::max(kPageMargin, (width() - kMaxColumnWidth) / 2);
    layout()->setContentsMargins(side, kPageMargin, side, kPageMargin);
    QWidget::resizeEvent(event);
  }

 private:
  static constexpr int kPageMargin = 16;
};

// Matched with kSuggestions by index, so both arrays must keep the same order and length, and the
// loop that builds the buttons must follow a change in their number.
constexpr DevToolsGlyph kSuggestionGlyphs[] = {DevToolsGlyph::tree, DevToolsGlyph::bug,
                                               DevToolsGlyph::dashboard};

}  // namespace

// Labels and prompts are converted with fromLatin1(), so text outside Latin-1 would need another
// conversion.
const DevToolsAiPanel::Suggestion DevToolsAiPanel::kSuggestions[3] = {
    {"Explain this page",
     "Explain how the current page is structured. Use only the page context I have allowed."},
    {"Debug an error",
     "Help me investigate a JavaScript error on the current page. Ask me for the exact error message if it "
     "is not "
     "available in the context I have allowed."},
    {"Improve a layout",
     "Help me improve the layout of the current page. Use only the page context I have allowed."},
};

// Only a count of 1 keeps the noun as given: "1 page load", but "0 page loads". The noun must form
// its plural with a plain s.
QString countText(qsizetype count, const QString& noun) {
  return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

// The two lists are used only for the first counts and aren't kept; later changes have to come in
// through setLists().
DevToolsAiPanel::DevToolsAiPanel(ConsoleMessages messages, NetworkEvents events, AskAi askAi, QWidget* parent)
    : QWidget(parent), askAi_(std::move(askAi)) {
  setObjectName(QStringLiteral("devtools-ai-panel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the page follow the viewport's width, which is what triggers its margin calculation.
  // Without it the column would not adapt when the panel is resized.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);
  auto* page = new CentredPage(scroll);
  auto* centre = new QHBoxLayout(page);
  centre->setContentsMargins(16, 16, 16, 16);
  auto* body = new QWidget(page);
  body->setObjectName(QStringLiteral("devtools-ai-column"));
  body->setMaximumWidth(kMaxColumnWidth);
  centre->addWidget(body);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* header = new QHBoxLayout();
  header->setSpacing(12);
  header->addWidget(kit::aiMark(38, body));
  auto* titles = new QVBoxLayout();
  titles->setSpacing(0);
  titles->addWidget(kit::label(QStringLiteral("Ask Olvek"), 18, QFont::Bold, body));
  titles->addWidget(kit::mutedLabel(QStringLiteral("Your developer assistant"), 12.5, body));
  header->addLayout(titles, 1);
  column->addLayout(header);
  QLabel* line = kit::label(QStringLiteral("Explore a layout, understand an error, or work through a fix."),
                            13, QFont::Normal, body);
  line->setWordWrap(true);
  column->addWidget(line);

  question_ = new QPlainTextEdit(body);
  question_->setObjectName(QStringLiteral("devtools-ai-input"));
  question_->setPlaceholderText(QStringLiteral("What would you like to debug?"));
  // Tab moves on to the next control instead of typing a tab character, so the keyboard can leave
  // the box.
  question_->setTabChangesFocus(true);
  const int lineHeight = question_->fontMetrics().lineSpacing();
  // The box stays between about two and five lines high, with 16 pixels for its frame and padding.
  // At a line spacing of 18 that is 52 to 106 pixels; longer text scrolls inside.
  question_->setMinimumHeight(2 * lineHeight + 16);
  question_->setMaximumHeight(5 * lineHeight + 16);
  column->addWidget(question_);
  ask_ = new DevToolsButton(DevToolsButton::Look::filled, DevToolsGlyph::arrowUp, QStringLiteral("Ask Olvek"),
                            body);
  ask_->setObjectName(QStringLiteral("devtools-ai-send"));
  connect(ask_, &QAbstractButton::clicked, this, [this] { send(); });
  column->addWidget(ask_, 0, Qt::AlignRight);

  auto* wrap = new WrapRow(body);
  for (int index = 0; index < 3; ++index) {
    auto* suggestion = new DevToolsButton(DevToolsButton::Look::outlined, kSuggestionGlyphs[index],
                                          QString::fromLatin1(kSuggestions[index].label), wrap);
    suggestion->setObjectName(QStringLiteral("devtools-ai-suggestion-%1").arg(index));
    // The index is captured by value because the loop variable is gone by the time of a click. The
    // prompt is sent at once, without passing through the question box.
    connect(suggestion, &QAbstractButton::clicked, this,
            [this, index] { send(QString::fromLatin1(kSuggestions[index].prompt)); });
    wrap->add(suggestion);
    suggestions_.append(suggestion);
  }
  column->addWidget(wrap);

  auto* card = new Card(body);
  card->setObjectName(QStringLiteral("devtools-ai-captured"));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(16, 12, 16, 14);
  cardColumn->addWidget(
      kit::label(QStringLiteral("Captured in Developer Tools"), 13.5, QFont::DemiBold, card));
  auto* counts = new QHBoxLayout();
  counts->setSpacing(24);
  errors_ = kit::label(QString(), 13, QFont::Normal, card);
  errors_->setObjectName(QStringLiteral("devtools-ai-error-count"));
  loads_ = kit::label(QString(), 13, QFont::Normal, card);
  loads_->setObjectName(QStringLiteral("devtools-ai-load-count"));
  counts->addWidget(errors_);
  counts->addWidget(loads_);
  counts->addStretch(1);
  cardColumn->addLayout(counts);
  column->addWidget(card);
  QLabel* footnote = kit::mutedLabel(
      QStringLiteral(
          "Questions open in Olvek chat with your AI sharing settings. Console messages and network "
          "entries stay in this panel unless you choose to share them."),
      11.5, body);
  footnote->setWordWrap(true);
  column->addWidget(footnote);
  // Collects the spare height at the bottom, so the content stays at the top of a tall panel.
  column->addStretch(1);
  // QScrollArea needs the page to have its layout before it is handed over, so this comes after
  // the column is built.
  scroll->setWidget(page);
  // Has to follow the creation of both count labels, which start out empty and are filled here.
  setLists(messages, events);
}

void DevToolsAiPanel::setLists(const ConsoleMessages& messages, const NetworkEvents& events) {
  // Null entries are skipped, and the level must match exactly, including case. Network events
  // below are counted without a filter.
  const auto errors = std::count_if(messages.begin(), messages.end(), [](const ConsoleMessagePtr& message) {
    return message && message->level == u"error";
  });
  errors_->setText(countText(errors, QStringLiteral("console error")));
  loads_->setText(countText(events.size(), QStringLiteral("page load")));
}

// Without a text the question box is used; a given text takes its place. Blank input returns early
// and leaves the box as it is. Otherwise the box is cleared in both cases, before the callback
// runs, which is safe for the prompt because it is already a separate string.
void DevToolsAiPanel::send(const std::optional<QString>& text) {
  const QString prompt = text.value_or(question_->toPlainText()).trimmed();
  if (prompt.isEmpty()) return;
  question_->clear();
  askAi_(prompt);
}

// Read back from the label, so the result is the text on display and not a fresh count.
QString DevToolsAiPanel::errorCountText() const { return errors_->text(); }

QString DevToolsAiPanel::loadCountText() const { return loads_->text(); }

}  // namespace varnel::devtools
