/*
 * Builds a search page in code and keeps it in step with the newest cloud request. The constructor
 * lays out the bars and the result stack, then starts the first search; later ones come from the
 * query field, its go button, the retry button or a caller. They all pass through executeSearch,
 * which raises searchGeneration_, cancels the client in use and spawns runSearch. When the outcome
 * arrives and the generation still matches, runSearch stores it and showState picks the progress,
 * error or result view. Follow-ups and clicks on sources leave through the callbacks without
 * touching the search state.
 */
#include "varnel/browser/page/olvek_search_page.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/assistant/olvek_search_rules.h"
#include "varnel/browser/widgets/olvek_ai_icon.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/services/cloud_request_exception.h"
#include "varnel/services/olvek_cloud_client.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/plain_text.h"
#include "varnel_design/kit/progress_ring.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// Shows the text literally: under a label's default format, an answer or a title that looks like
// HTML would be rendered as markup.
QLabel* plainLabel(const QString& text, QWidget* parent, const QString& name = {}) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

// An empty tooltip is left unset, as for the plus button of the follow-up bar.
QToolButton* roundButton(const QString& text, const QString& tooltip, const QString& name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setObjectName(name);
  if (!tooltip.isEmpty()) button->setToolTip(design::plainToolTip(tooltip));
  button->setAutoRaise(true);
  button->setFixedSize(32, 32);
  return button;
}

// The icon keeps the paint function beyond this call, so the symbol is captured by value and not
// by reference.
PaintedIcon* symbolIcon(design::BrowserSymbol symbol, int size, QWidget* parent) {
  return new PaintedIcon(
      [symbol](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(painter, symbol, box, color);
      },
      size, std::nullopt, parent);
}

// The decorative track beside the results: three dots joined by lines.
class TimelineTrack : public QWidget {
 public:
  explicit TimelineTrack(QWidget* parent) : QWidget(parent) { setFixedWidth(16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = palette().color(QPalette::Mid);
    painter.setPen(QPen(color, 2));
    const double x = width() / 2.0;
    // The dots spread over the height with 6 pixels left at both ends: a height of 112 gives a
    // step of 50 and dots at 6, 56 and 106. Below a height of 60 the step stays at 24, so the dots
    // don't run together and the lowest ones may be cut off.
    const double step = std::max(24.0, (height() - 12) / 2.0);
    painter.drawLine(QPointF(x, 6), QPointF(x, 6 + 2 * step));
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.setPen(Qt::NoPen);
    // Drawn after the line, so that the dots cover it where they meet.
    for (int dot = 0; dot < 3; ++dot) painter.drawEllipse(QPointF(x, 6 + dot * step), 4, 4);
  }
};

// Rethrows the stored exception to sort it by type, so the pointer must not be null. Handlers are
// tried from the top: the one for std::exception has to stay last, or it would also take the more
// specific errors derived from it and lose their own wording.
QString failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const services::CloudRequestException& error) {
    return error.toString();
  } catch (const foundation::UserError& error) {
    return error.message();
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
}

}  // namespace

// Starts on the first category, so the category list must not be empty. The query is stored before
// the bars are built because buildTopBar fills the field and sets the clear button from it.
OlvekSearchPage::OlvekSearchPage(const QString& query, Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      callbacks_(std::move(callbacks)),
      currentQuery_(query),
      selectedCategory_(OlvekSearchRules::kCategories.first()) {
  setObjectName(QStringLiteral("olvek-search-page"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  buildTopBar(column);
  buildCategoryBar(column);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  column->addWidget(divider);

  resultArea_ = new QStackedWidget(this);
  resultArea_->setObjectName(QStringLiteral("olvek-search-results"));
  auto* progress = new QWidget(resultArea_);
  progress->setObjectName(QStringLiteral("olvek-search-progress"));
  auto* progressBox = new QVBoxLayout(progress);
  progressBox->addWidget(new design::ProgressRing(32, 3, progress), 0, Qt::AlignCenter);
  // The order of adding matters: showState selects the progress view as index 0 and the error view
  // as index 1. Result views are added after both.
  resultArea_->addWidget(progress);

  auto* error = new QWidget(resultArea_);
  error->setObjectName(QStringLiteral("olvek-search-error"));
  auto* errorBox = new QVBoxLayout(error);
  errorBox->addStretch();
  errorBox->addWidget(plainLabel(QStringLiteral("\u26A0"), error), 0, Qt::AlignCenter);
  errorBox->addWidget(plainLabel(kErrorHeading, error), 0, Qt::AlignCenter);
  errorLabel_ = plainLabel({}, error, QStringLiteral("olvek-search-error-text"));
  errorLabel_->setAlignment(Qt::AlignCenter);
  errorLabel_->setWordWrap(true);
  errorBox->addWidget(errorLabel_);
  auto* retry = new QPushButton(QStringLiteral("Retry Search"), error);
  retry->setObjectName(QStringLiteral("olvek-search-retry"));
  // Repeats the query that was last run, even if the text in the query field has been edited
  // since.
  connect(retry, &QPushButton::clicked, this, [this] { executeSearch(currentQuery_); });
  errorBox->addWidget(retry, 0, Qt::AlignCenter);
  errorBox->addStretch();
  resultArea_->addWidget(error);
  column->addWidget(resultArea_, 1);
  buildFollowUpBar(column);

  // Has to come after the layout: executeSearch calls showState, which uses resultArea_ and may
  // use errorLabel_.
  executeSearch(query);
  showState();
}

OlvekSearchPage::~OlvekSearchPage() {
  // Raised before the cancel, so that a search resumed by it while the members still exist finds
  // itself out of date and leaves them alone.
  ++searchGeneration_;
  if (cloudClient_) cloudClient_->cancel();
}

void OlvekSearchPage::buildTopBar(QVBoxLayout* column) {
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(12, 10, 12, 10);
  auto* back = roundButton(QStringLiteral("\u2190"), QStringLiteral("Back to browser"),
                           QStringLiteral("olvek-search-back"), this);
  connect(back, &QToolButton::clicked, this, [this] {
    if (callbacks_.back) callbacks_.back();
  });
  bar->addWidget(back);
  auto* title = plainLabel(QStringLiteral("OLVEK"), this, QStringLiteral("olvek-search-title"));
  QFont titleFont = title->font();
  titleFont.setBold(true);
  title->setFont(titleFont);
  bar->addWidget(title);
  bar->addWidget(symbolIcon(design::BrowserSymbol::search, 18, this));
  queryField_ = new QLineEdit(currentQuery_, this);
  queryField_->setObjectName(QStringLiteral("olvek-search-field"));
  queryField_->setPlaceholderText(QStringLiteral("Search or ask anything..."));
  connect(queryField_, &QLineEdit::returnPressed, this, [this] { executeSearch(queryField_->text()); });
  // The handler uses clearButton_, which is created further down. That is fine because the field
  // got its first text in its constructor, before this connection; for the same reason the
  // button's first visibility is set by hand.
  connect(queryField_, &QLineEdit::textChanged, this,
          [this](const QString& text) { clearButton_->setVisible(!text.isEmpty()); });
  bar->addWidget(queryField_, 1);
  clearButton_ = roundButton(QStringLiteral("\u2715"), QStringLiteral("Clear"),
                             QStringLiteral("olvek-search-clear"), this);
  clearButton_->setVisible(!currentQuery_.isEmpty());
  connect(clearButton_, &QToolButton::clicked, this, [this] { queryField_->clear(); });
  bar->addWidget(clearButton_);
  bar->addWidget(new OlvekAiIcon(24, this));
  auto* go = roundButton(QStringLiteral("\u2192"), QStringLiteral("Search"),
                         QStringLiteral("olvek-search-go"), this);
  connect(go, &QToolButton::clicked, this, [this] { executeSearch(queryField_->text()); });
  bar->addWidget(go);
  column->addLayout(bar);
}

void OlvekSearchPage::buildCategoryBar(QVBoxLayout* column) {
  auto* scroller = new QScrollArea(this);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setWidgetResizable(true);
  scroller->setFixedHeight(40);
  auto* strip = new QWidget(scroller);
  categoryRow_ = new QHBoxLayout(strip);
  categoryRow_->setContentsMargins(12, 0, 12, 0);
  for (const QString& category : OlvekSearchRules::kCategories) {
    auto* button = new QToolButton(strip);
    button->setObjectName(QStringLiteral("olvek-search-category-") + category);
    button->setText(category);
    button->setAutoRaise(true);
    button->setCheckable(true);
    connect(button, &QToolButton::clicked, this, [this, category] { selectCategory(category); });
    categoryRow_->addWidget(button);
  }
  categoryRow_->addStretch();
  scroller->setWidget(strip);
  column->addWidget(scroller);
  // Marks the starting category, which needs the buttons to exist and to be below this page in the
  // widget tree.
  selectCategory(selectedCategory_);
}

void OlvekSearchPage::buildFollowUpBar(QVBoxLayout* column) {
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(12, 8, 12, 12);
  bar->addWidget(roundButton(QStringLiteral("+"), {}, QStringLiteral("olvek-search-plus"), this));
  followUpField_ = new QLineEdit(this);
  followUpField_->setObjectName(QStringLiteral("olvek-search-follow-up"));
  followUpField_->setPlaceholderText(QStringLiteral("Ask a follow-up..."));
  connect(followUpField_, &QLineEdit::returnPressed, this, &OlvekSearchPage::submitFollowUp);
  bar->addWidget(followUpField_, 1);
  auto* microphone = symbolIcon(design::BrowserSymbol::waveform, 20, this);
  microphone->setObjectName(QStringLiteral("olvek-search-microphone"));
  bar->addWidget(microphone);
  auto* send = roundButton(QStringLiteral("\u27A4"), QStringLiteral("Send"),
                           QStringLiteral("olvek-search-send"), this);
  connect(send, &QToolButton::clicked, this, &OlvekSearchPage::submitFollowUp);
  bar->addWidget(send);
  column->addLayout(bar);
}

// Finds the category buttons by their object name prefix, so a button without it is never marked,
// and a new button of another kind must not use it. The choice changes the marking and what
// selectedCategory() returns; it starts no search.
void OlvekSearchPage::selectCategory(const QString& category) {
  selectedCategory_ = category;
  for (QToolButton* button : findChildren<QToolButton*>()) {
    if (!button->objectName().startsWith(QLatin1String("olvek-search-category-"))) continue;
    const bool selected = button->text() == category;
    // A click has already toggled the checkable button by now, so clicking the selected category
    // again would leave it unchecked without this.
    button->setChecked(selected);
    QFont font = button->font();
    font.setBold(selected);
    font.setUnderline(selected);
    button->setFont(font);
  }
}

// Replaces whatever search is running. A blank query returns before anything changes, so the
// running search and the view stay as they are. Other queries are kept as typed, with their outer
// spaces.
void OlvekSearchPage::executeSearch(const QString& query) {
  if (query.trimmed().isEmpty()) return;
  // Raised before the cancel: if cancelling resumes the older runSearch at once, it already sees a
  // newer generation and drops its outcome.
  const int generation = ++searchGeneration_;
  if (cloudClient_) cloudClient_->cancel();
  currentQuery_ = query;
  isLoading_ = true;
  errorText_.reset();
  showState();
  foundation::spawn(runSearch(query, generation), QStringLiteral("Olvek search"));
}

// Takes the query by value, since the coroutine can outlast the caller's string across the wait.
// Requires callbacks_.newCloudClient to be set.
QCoro::Task<void> OlvekSearchPage::runSearch(QString query, int generation) {
  // Taken before the wait because the page may be destroyed during it, and lifetime_ could not be
  // read afterwards.
  const foundation::async::LifetimeToken alive = lifetime_.token();
  cloudClient_ = callbacks_.newCloudClient();
  // A newer search replaces cloudClient_ while this one waits; the local pointer keeps this
  // search's client alive until its call has finished.
  const std::shared_ptr<services::OlvekCloudClient> client = cloudClient_;
  std::optional<services::OlvekStreamResult> result;
  std::exception_ptr failure;
  try {
    result = co_await client->getStreamResult(query);
  } catch (...) {
    // The failure is kept and handled below, so that failures and answers pass the same check for
    // a search that is out of date.
    failure = std::current_exception();
  }
  // The token must be tested first: once the page is gone, reading searchGeneration_ would touch
  // freed memory. With the page alive, a search started as generation 3 stops here if generation 4
  // has begun, and isLoading_ stays true for the newer one.
  if (!alive || generation != searchGeneration_) co_return;
  if (failure) {
    errorText_ = failureText(failure);
  } else {
    result_ = std::move(result);
  }
  isLoading_ = false;
  showState();
}

// Works from the query last run, not from an edited query field. When the rules yield no text, the
// typed follow-up stays in its field.
void OlvekSearchPage::submitFollowUp() {
  const std::optional<QString> text = OlvekSearchRules::followUp(currentQuery_, followUpField_->text());
  if (!text) return;
  followUpField_->clear();
  if (callbacks_.followUp) callbacks_.followUp(*text);
}

// The order of the tests decides the view. Loading comes first because an earlier result_ is kept
// during a new search; the error comes before the result because a failed search leaves that
// earlier result in place too.
void OlvekSearchPage::showState() {
  if (isLoading_) {
    resultArea_->setCurrentIndex(0);
  } else if (errorText_) {
    errorLabel_->setText(*errorText_);
    resultArea_->setCurrentIndex(1);
  } else if (result_) {
    showResult();
  }
}

// Builds a new view from result_, which must hold a value, and replaces the one before it.
void OlvekSearchPage::showResult() {
  if (resultView_) {
    // Taking the widget out of the stack does not delete it, so that is done separately, once
    // control is back in the event loop. Removing it also keeps old results from piling up behind
    // the new one.
    resultArea_->removeWidget(resultView_);
    resultView_->deleteLater();
  }
  auto* scroller = new QScrollArea(resultArea_);
  scroller->setObjectName(QStringLiteral("olvek-search-result"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  auto* content = new QWidget(scroller);
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(16, 16, 16, 16);
  row->addWidget(new TimelineTrack(content));
  auto* stack = new QVBoxLayout();
  row->addLayout(stack, 1);

  auto* heading = plainLabel(QStringLiteral("\u2714 OLVEK Answer"), content,
                             QStringLiteral("olvek-search-answer-heading"));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  stack->addWidget(heading);
  auto* answerRow = new QHBoxLayout();
  auto* answer = plainLabel(result_->answer, content, QStringLiteral("olvek-search-answer"));
  answer->setWordWrap(true);
  answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
  answerRow->addWidget(answer, 1);
  // The mark follows the query stored with the result, so it belongs to the answer shown beside
  // it.
  const OlvekSearchRules::TopicMark mark = OlvekSearchRules::topicMark(result_->query);
  answerRow->addWidget(
      plainLabel((mark.leaf ? QStringLiteral("\u2618 ") : QStringLiteral("\u2726 ")) + mark.caption, content,
                 QStringLiteral("olvek-search-topic")),
      0, Qt::AlignTop);
  stack->addLayout(answerRow);

  auto* sourcesHeading = plainLabel(OlvekSearchRules::sourcesHeading(result_->results.size()), content,
                                    QStringLiteral("olvek-search-sources-heading"));
  sourcesHeading->setFont(bold);
  stack->addWidget(sourcesHeading);
  auto* cardScroller = new QScrollArea(content);
  cardScroller->setFrameShape(QFrame::NoFrame);
  cardScroller->setWidgetResizable(true);
  cardScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Holds cards of height 80 and leaves 16 pixels, where a horizontal scroll bar can appear when
  // the cards are wider than the page.
  cardScroller->setFixedHeight(96);
  auto* cards = new QWidget(cardScroller);
  auto* cardRow = new QHBoxLayout(cards);
  cardRow->setContentsMargins(0, 0, 0, 0);
  for (const services::VarnelSearchResult& item : result_->results) {
    auto* card = new QPushButton(cards);
    card->setObjectName(QStringLiteral("olvek-search-source-card"));
    card->setFixedSize(200, 80);
    auto* cardBox = new QVBoxLayout(card);
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(new PaintedIcon(
        [](QPainter& painter, const QRectF& box, const QColor& color) {
          design::paintChromeGlyph(painter, design::ChromeGlyph::globe, box, color);
        },
        14, std::nullopt, card));
    auto* title = plainLabel({}, card, QStringLiteral("olvek-search-source-title"));
    // The label is created empty because its own font is needed to measure the text. The title is
    // cut at 156 pixels, which with the 14 pixel globe leaves 30 of the card's 200 for margins and
    // spacing.
    title->setText(title->fontMetrics().elidedText(item.title, Qt::ElideRight, 156));
    titleRow->addWidget(title, 1);
    cardBox->addLayout(titleRow);
    cardBox->addWidget(
        plainLabel(OlvekSearchRules::cardSite(item), card, QStringLiteral("olvek-search-source-site")));
    // Copied for the click handler: item refers into result_, which a later search overwrites
    // while this card may still exist.
    const QString url = item.url;
    connect(card, &QPushButton::clicked, this, [this, url] {
      if (callbacks_.openUrl) callbacks_.openUrl(url);
    });
    cardRow->addWidget(card);
  }
  cardRow->addStretch();
  cardScroller->setWidget(cards);
  stack->addWidget(cardScroller);
  stack->addStretch();
  scroller->setWidget(content);
  resultView_ = scroller;
  resultArea_->addWidget(scroller);
  resultArea_->setCurrentWidget(scroller);
}

}  // namespace varnel::browser
