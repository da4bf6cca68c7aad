/*
 * Builds one assistant reply as a column of widgets and updates it in place as the message grows.
 * Each call of setMessage splits the message into body text, links and sources, then compares
 * string keys with those of the last call, so chips and follow-ups are rebuilt only when their key
 * differs. Content and utterance id are stored on each call, and the button handlers read them
 * when clicked. Positions in the column are found relative to neighbouring widgets, so parts
 * created late still land in order.
 */
#include "varnel/browser/widgets/assistant/assistant_answer.h"

#include "varnel/browser/widgets/assistant/action_chip.h"
#include "varnel/browser/widgets/assistant/answer_markdown_view.h"
#include "varnel/browser/widgets/assistant/answer_resources.h"
#include "varnel/browser/widgets/assistant/resource_chip.h"
#include "varnel/browser/widgets/assistant/restock_reminder_card.h"
#include "varnel/browser/widgets/assistant/restock_rules.h"
#include "varnel/browser/widgets/assistant/wrapping_row.h"
#include "varnel/browser/widgets/olvek_ai_icon.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/tool_glyphs.h"
#include "varnel_design/kit/text_scale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// Control characters separate the fields and end each item, so text moving between fields changes
// the key: title "A", url "u", domain "d" gives A,1,u,1,d,2, where the digits are character codes.
QString listKey(const QList<AISource>& items) {
  QString key;
  for (const AISource& item : items)
    key += item.title + QChar(1) + item.url + QChar(1) + item.domain + QChar(2);
  return key;
}

// False for an empty string as well as for one of only spaces and line breaks.
bool hasVisibleText(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
}

ActionChip* actionChip(const QString& label, std::function<void(QString)> send, QWidget* parent) {
  auto* chip = new ActionChip(label, parent);
  chip->setFont(design::TextScale::font(chip, 13));
  // The parent is the connection's context and the label is captured by value, so a click sends
  // the text the chip was built with.
  QObject::connect(chip, &QAbstractButton::clicked, parent, [label, send = std::move(send)] {
    if (send) send(label);
  });
  return chip;
}

// A replaced part leaves the layout and the screen at once; it is deleted once control is back in the
// event loop, as a click on it may be what replaced it.
void retire(QWidget* widget) {
  // Null is accepted, so a first build can call this with nothing to replace.
  if (!widget) return;
  widget->hide();
  widget->deleteLater();
}

}  // namespace

AssistantAnswer::AssistantAnswer(AnswerContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("assistant-answer"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new OlvekAiIcon(24, this), 0, Qt::AlignTop);
  column_ = new QVBoxLayout;
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  text_ = new AnswerMarkdownView(context_.openUrl, this);
  column_->addWidget(text_);
  row->addLayout(column_, 1);
}

void AssistantAnswer::setMessage(const AIMessage& message, const QString& taskKey) {
  // The card is replaced when its key changes, and also removed when the progress is gone although
  // the key stayed the same. With an unchanged key and progress still present, the existing card
  // stays.
  if (taskKey != taskKey_ || (!message.taskProgress && taskSlot_)) {
    taskKey_ = taskKey;
    retire(taskSlot_);
    taskSlot_ = nullptr;
    if (message.taskProgress && context_.taskCard) {
      taskSlot_ = context_.taskCard(*message.taskProgress, this);
      column_->insertWidget(0, taskSlot_);
    }
  }
  const AnswerResources resources = answerResources(message);
  // A body of only whitespace hides the view, so it takes no space in the column.
  text_->setVisible(hasVisibleText(resources.body));
  text_->setMarkdownText(resources.body);

  content_ = message.content;
  utteranceId_ = answerUtteranceId(message);
  const bool hasContent = !message.content.isEmpty();
  // Built once, on the first content; later calls only show or hide the row.
  if (hasContent && !actions_) buildActions();
  if (actions_) actions_->setVisible(hasContent);

  // A streamed answer keeps its widgets: each part is built again only when what it shows changed.
  const bool isPrivate = context_.isPrivate && context_.isPrivate();
  // The private flag is part of the key because chips receive it when constructed; a switch of
  // mode must rebuild them even with the same links.
  const QString chipsKey =
      QString::number(isPrivate) + listKey(resources.links) + QChar(3) + listKey(resources.sources);
  if (chipsKey != chipsKey_) {
    chipsKey_ = chipsKey;
    rebuildChips(resources, isPrivate);
  }
  // A message without task progress counts as finished. While a task is unfinished the list is
  // empty, which clears follow-ups shown earlier.
  const bool finished = !message.taskProgress || !message.taskProgress->isUnfinished();
  const QStringList followUps = hasContent && finished ? answerFollowUps(message) : QStringList();
  const QString followUpsKey = followUps.join(QChar(3));
  // The stored key starts unset, not empty, so the first call builds a row even for no follow-ups.
  // The restock card below needs that row to find its place.
  if (followUpsKey != followUpsKey_) {
    followUpsKey_ = followUpsKey;
    rebuildFollowUps(followUps);
  }

  const bool restock = context_.saveRestock && offersRestockReminder(message, isPrivate);
  if (restock && !restock_) {
    restock_ = new RestockReminderCard(
        restockPageChoices(message), context_.saveRestock,
        QStringLiteral("restock-") + QString::number(message.timestamp.count()), this);
    // The holder carries the 16 pixel gap above the card, so hiding the holder removes the gap
    // too.
    auto* holder = new QWidget(this);
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 16, 0, 0);
    holderColumn->addWidget(restock_);
    column_->insertWidget(column_->indexOf(followUps_), holder);
  }
  // Once created, the card is kept and its choices refreshed on each message; it is hidden when
  // the offer no longer applies or was dismissed.
  if (restock_) {
    restock_->setChoices(restockPageChoices(message));
    restock_->parentWidget()->setVisible(restock && !restock_->isDismissed());
  }
}

// Listen and Copy; each takes the answer as it is when clicked, however much streamed in since.
void AssistantAnswer::buildActions() {
  actions_ = new QWidget(this);
  auto* row = new QHBoxLayout(actions_);
  row->setContentsMargins(0, 8, 0, 0);
  row->setSpacing(8);
  listen_ = new TextButton(QStringLiteral("Listen"), actions_);
  listen_->setObjectName(QStringLiteral("answer-listen"));
  connect(listen_, &QAbstractButton::clicked, this, [this] {
    if (context_.listen) context_.listen(content_, utteranceId_);
  });
  // showSpeaking may have run before this button existed; its stored state is applied here.
  applyListenLook();
  auto* copy = new TextButton(QStringLiteral("Copy"), actions_);
  copy->setObjectName(QStringLiteral("answer-copy"));
  copy->setGlyph([](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintToolGlyph(painter, design::ToolGlyph::copy, box, color);
  });
  connect(copy, &QAbstractButton::clicked, this, [this] {
    if (context_.copy) context_.copy(content_);
  });
  row->addWidget(listen_);
  row->addWidget(copy);
  row->addStretch(1);
  // Placed directly after the text, which puts it ahead of chips that were built before any
  // content arrived.
  column_->insertWidget(column_->indexOf(text_) + 1, actions_);
}

void AssistantAnswer::showSpeaking(const std::optional<QString>& speakingId) {
  // An empty utterance id never matches, so an answer without one cannot show as being read.
  const bool speaking = speakingId && !utteranceId_.isEmpty() && *speakingId == utteranceId_;
  if (speaking == speaking_) return;
  speaking_ = speaking;
  applyListenLook();
}

void AssistantAnswer::applyListenLook() {
  // Without a button yet, the speaking flag alone is kept until buildActions applies it.
  if (!listen_) return;
  const design::BrowserSymbol symbol =
      speaking_ ? design::BrowserSymbol::stop : design::BrowserSymbol::speaker;
  listen_->setText(speaking_ ? QStringLiteral("Stop") : QStringLiteral("Listen"));
  listen_->setTextColor(speaking_ ? std::nullopt : std::optional<QColor>(page_kit::muted(listen_)));
  QFont font = listen_->font();
  font.setWeight(speaking_ ? QFont::Bold : QFont::DemiBold);
  listen_->setFont(font);
  listen_->setGlyph([symbol](QPainter& painter, const QRectF& box, const QColor& color) {
    design::paintBrowserSymbol(painter, symbol, box, color);
  });
}

void AssistantAnswer::rebuildChips(const AnswerResources& resources, bool isPrivate) {
  retire(chips_);
  chips_ = nullptr;
  if (resources.links.isEmpty() && resources.sources.isEmpty()) return;
  // The chips wrap where the column has no room for both side by side, rather than widen the conversation
  // past the panel.
  auto* row = new WrappingRow(12, 8, this);
  chips_ = row;
  const auto addChip = [&](const QString& label, const QList<AISource>& items, bool sources) {
    if (items.isEmpty()) return;
    auto* chip = new ResourceChip(label, items, sources, isPrivate, context_.favicons, row);
    // The items are copied into the handler, since the resources passed in belong to the
    // setMessage call and are gone by the time of a click.
    connect(chip, &QAbstractButton::clicked, this, [show = context_.showResources, label, items, sources] {
      if (show) show(label, items, sources);
    });
    row->addWidget(chip);
  };
  addChip(QStringLiteral("Links"), resources.links, false);
  addChip(QStringLiteral("Sources"), resources.sources, true);
  // Chips follow the action row, or the text while no action row exists.
  column_->insertWidget(column_->indexOf(actions_ ? actions_ : static_cast<QWidget*>(text_)) + 1, chips_);
}

void AssistantAnswer::rebuildFollowUps(const QStringList& texts) {
  // The index is taken while the old row is still in the layout; the new row goes in at that
  // index. It is -1 on the first build, and the row is then appended at the end.
  const int at = column_->indexOf(followUps_);
  retire(followUps_);
  auto* followUps = new WrappingRow(14, 8, this);
  for (const QString& text : texts) followUps->addWidget(actionChip(text, context_.send, followUps));
  followUps_ = followUps;
  if (at >= 0) {
    column_->insertWidget(at, followUps_);
  } else {
    column_->addWidget(followUps_);
  }
}

}  // namespace varnel::browser
