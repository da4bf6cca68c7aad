#pragma once

#include "varnel/browser/widgets/assistant/ai_message.h"
#include "varnel/browser/widgets/assistant/restock_reminder_sheet.h"
#include "varnel/services/favicon_source.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace varnel::browser {

class AnswerMarkdownView;
struct AnswerResources;
class RestockReminderCard;
class TextButton;

// What an answer needs of the panel around it.
struct AnswerContext {
  services::FaviconSource* favicons = nullptr;
  std::function<bool()> isPrivate{};
  std::function<void(QString url)> openUrl{};
  std::function<void(QString label, QList<AISource> items, bool sources)> showResources{};
  std::function<void(QString text)> send{};
  std::function<void(QString content)> copy{};
  // Reads the answer aloud, or stops it when it is the one being read.
  std::function<void(QString content, QString utteranceId)> listen{};
  // The task card of a progress, or nothing; `key` changes whenever the card would look different.
  std::function<QWidget*(const AiTaskProgress& progress, QWidget* parent)> taskCard{};
  // Empty: no restock reminder is offered.
  RestockSave saveRestock{};
};

// One answer of the assistant: avatar, task card, Markdown body, Listen and Copy, the Links and Sources
// chips, the restock offer and three follow-ups. It keeps its laid-out text and rebuilds only the parts
// whose input changed, so a streamed piece lays out only the end of the text.
class AssistantAnswer : public QWidget {
  Q_OBJECT

 public:
  AssistantAnswer(AnswerContext context, QWidget* parent = nullptr);

  // `taskKey` stands for everything the task card shows beyond the message (live or not, expanded).
  void setMessage(const AIMessage& message, const QString& taskKey);
  // "Stop" while `speakingId` is this answer's utterance, else "Listen".
  void showSpeaking(const std::optional<QString>& speakingId);
  AnswerMarkdownView* textView() const { return text_; }
  RestockReminderCard* restockCard() const { return restock_; }

 private:
  void buildActions();
  void rebuildChips(const AnswerResources& resources, bool isPrivate);
  void rebuildFollowUps(const QStringList& texts);
  void applyListenLook();

  AnswerContext context_;
  QVBoxLayout* column_;
  QWidget* taskSlot_ = nullptr;
  AnswerMarkdownView* text_;
  QWidget* actions_ = nullptr;
  TextButton* listen_ = nullptr;
  QWidget* chips_ = nullptr;
  QWidget* followUps_ = nullptr;
  RestockReminderCard* restock_ = nullptr;
  QString content_;
  QString utteranceId_;
  bool speaking_ = false;
  QString taskKey_;
  std::optional<QString> chipsKey_;
  std::optional<QString> followUpsKey_;
};

}  // namespace varnel::browser
