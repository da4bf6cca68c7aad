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

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

QString listKey(const QList<AISource>& items) {
  QString key;
  for (const AISource& item : items)
    key += item.title + QChar(1) + item.url + QChar(1) + item.domain + QChar(2);
  return key;
}

bool hasVisibleText(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
}

ActionChip* actionChip(const QString& label, std::function<void(QString)> send, QWidget* parent) {
  auto* chip = new ActionChip(label, parent);
  QFont font = chip->font();
  font.setPixelSize(13);
  chip->setFont(font);
  QObject::connect(chip, &QAbstractButton::clicked, parent, [label, send = std::move(send)] {
    if (send) send(label);
  });
  return chip;
}

// A replaced part leaves the layout and the screen at once; it is deleted once control is back in the
// event loop, as a click on it may be what replaced it.
void retire(QWidget* widget) {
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
  text_->setVisible(hasVisibleText(resources.body));
  text_->setMarkdownText(resources.body);

  const bool finished = !message.taskProgress || !message.taskProgress->isUnfinished();
  const bool isPrivate = context_.isPrivate && context_.isPrivate();
  const bool restock = context_.saveRestock && offersRestockReminder(message, isPrivate);
  const QString tailKey = QString::number(message.content.isEmpty()) + QString::number(finished) +
                          QString::number(isPrivate) + QString::number(restock) + listKey(resources.links) +
                          QChar(3) + listKey(resources.sources) + QChar(3) +
                          QString::number(message.sources && !message.sources->isEmpty());
  if (tailKey != tailKey_) {
    tailKey_ = tailKey;
    rebuildTail(message, resources);
  }
  if (restock && !restock_) {
    restock_ = new RestockReminderCard(
        restockPageChoices(message), context_.saveRestock,
        QStringLiteral("restock-") + QString::number(message.timestamp.count()), this);
    auto* holder = new QWidget(this);
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 16, 0, 0);
    holderColumn->addWidget(restock_);
    column_->insertWidget(column_->indexOf(tail_) + 1, holder);
  }
  if (restock_) {
    restock_->setChoices(restockPageChoices(message));
    restock_->parentWidget()->setVisible(restock && !restock_->isDismissed());
  }
}

void AssistantAnswer::rebuildTail(const AIMessage& message, const AnswerResources& resources) {
  retire(tail_);
  retire(followUps_);
  tail_ = new QWidget(this);
  auto* followUps = new WrappingRow(14, 8, this);
  followUps_ = followUps;
  auto* column = new QVBoxLayout(tail_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const QString content = message.content;
  if (!content.isEmpty()) {
    column->addSpacing(8);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* listen = new TextButton(QStringLiteral("Listen"), tail_);
    listen->setObjectName(QStringLiteral("answer-listen"));
    connect(listen, &QAbstractButton::clicked, this, [listen = context_.listen] {
      if (listen) listen();
    });
    auto* copy = new TextButton(QStringLiteral("Copy"), tail_);
    copy->setObjectName(QStringLiteral("answer-copy"));
    connect(copy, &QAbstractButton::clicked, this, [copy = context_.copy, content] {
      if (copy) copy(content);
    });
    actions->addWidget(listen);
    actions->addWidget(copy);
    actions->addStretch(1);
    column->addLayout(actions);
  }
  const bool isPrivate = context_.isPrivate && context_.isPrivate();
  if (!resources.links.isEmpty() || !resources.sources.isEmpty()) {
    column->addSpacing(12);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    const auto addChip = [&](const QString& label, const QList<AISource>& items, bool sources) {
      if (items.isEmpty()) return;
      auto* chip = new ResourceChip(label, items, sources, isPrivate, context_.favicons, tail_);
      connect(chip, &QAbstractButton::clicked, this, [show = context_.showResources, label, items, sources] {
        if (show) show(label, items, sources);
      });
      chips->addWidget(chip);
    };
    addChip(QStringLiteral("Links"), resources.links, false);
    addChip(QStringLiteral("Sources"), resources.sources, true);
    chips->addStretch(1);
    column->addLayout(chips);
  }
  const bool finished = !message.taskProgress || !message.taskProgress->isUnfinished();
  column_->insertWidget(column_->indexOf(text_) + 1, tail_);
  if (!content.isEmpty() && finished) {
    for (const QString& text : answerFollowUps(message))
      followUps->addWidget(actionChip(text, context_.send, followUps_));
  }
  column_->addWidget(followUps_);
}

}  // namespace varnel::browser
