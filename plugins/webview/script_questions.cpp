/*
 * Turns a page's synchronous question into an asynchronous channel call: ask first tries the flags
 * that settle it without the app, then runs a nested event loop until the reply, dismiss or close
 * quits it. The load callbacks steer those flags. sentElsewhere_ moves from held to asking to
 * loading and back to no, while asked_ and silenced_ belong to one document and are reset or
 * restored as a load turns out to bring a new one or not.
 */
#include "plugins/webview/script_questions.h"

#include <memory>
#include <optional>
#include <utility>

namespace plugins::webview {

using engine::EncodableMap;
using engine::EncodableValue;

WebviewPage::ScriptAnswer ScriptQuestions::ask(const engine::MethodChannel& channel,
                                               const WebviewPage::ScriptQuestion& question,
                                               const std::function<void()>& showing) {
  if (closed_) return {};
  if (question.leaving &&
      (sentElsewhere_ == SentElsewhere::held || sentElsewhere_ == SentElsewhere::loading)) {
    return {};
  }
  // Dismissing the question whether to leave would keep the user on a page that may no longer ask.
  if (silenced_ || (leaving_ && !question.leaving)) return {.accepted = question.leaving, .text = {}};
  showing();
  const EncodableMap arguments{
      {EncodableValue("kind"), EncodableValue(question.kind)},
      {EncodableValue("message"), EncodableValue(question.message)},
      {EncodableValue("defaultText"), EncodableValue(question.defaultText)},
      {EncodableValue("url"), EncodableValue(question.origin.toString())},
      {EncodableValue("askedBefore"), EncodableValue(asked_ > 0 && !question.leaving)}};
  // Only the page's own dialogs count, so a question whether to leave does not make the next
  // dialog look like a repeated one.
  if (!question.leaving) ++asked_;
  QEventLoop loop;
  // Shared with the reply handler, which may run after a dismissed ask has returned: it then
  // writes to storage it still owns and finds its pointer to the loop null.
  auto answer = std::make_shared<std::optional<WebviewPage::ScriptAnswer>>();
  auto stop = std::make_shared<bool>(false);
  channel.invokeMethod(QStringLiteral("scriptDialog"), EncodableValue(arguments),
                       [answer, stop, wait = QPointer<QEventLoop>(&loop)](engine::MethodReply reply) {
                         WebviewPage::ScriptAnswer given;
                         if (reply.kind == engine::MethodReply::Kind::Success) {
                           const EncodableValue* accepted = reply.value.lookup(QStringLiteral("accepted"));
                           const EncodableValue* text = reply.value.lookup(QStringLiteral("text"));
                           const EncodableValue* stopAsking =
                               reply.value.lookup(QStringLiteral("stopAsking"));
                           given.accepted = accepted && accepted->toBool() == true;
                           if (text && text->asString()) given.text = *text->asString();
                           *stop = stopAsking && stopAsking->toBool() == true;
                         }
                         *answer = given;
                         if (wait) wait->quit();
                       });
  // A reply that came within invokeMethod has already filled the answer. Quitting a loop before
  // exec has no effect, so entering it then would wait for a reply that is already here.
  if (!answer->has_value()) {
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
  }
  if (*stop) silenced_ = true;
  const WebviewPage::ScriptAnswer given = answer->value_or(WebviewPage::ScriptAnswer{});
  // The user chose to stay rather than go where they sent the page.
  if (question.leaving && !given.accepted && sentElsewhere_ == SentElsewhere::asking) {
    sentElsewhere_ = SentElsewhere::no;
  }
  return given;
}

void ScriptQuestions::dismiss() {
  if (loop_) loop_->quit();
}

void ScriptQuestions::close() {
  closed_ = true;
  if (loop_) loop_->quit();
}

void ScriptQuestions::sentLoadMade() {
  if (sentElsewhere_ == SentElsewhere::held) sentElsewhere_ = SentElsewhere::asking;
}

void ScriptQuestions::loadStarted(const QDateTime& committed) {
  // The engine starts a load once the page was asked whether to leave for it.
  if (sentElsewhere_ == SentElsewhere::asking) sentElsewhere_ = SentElsewhere::loading;
  documentIs(committed);
  // An earlier load is still without a new document, so its stamp stays the one to compare with.
  if (loadingFrom_) return;
  loadingFrom_ = committed;
  beforeGuess_.reset();
}

void ScriptQuestions::documentIs(const QDateTime& committed) {
  if (!loadingFrom_ || *loadingFrom_ == committed) return;
  loadingFrom_.reset();
  // Say 3 questions were asked and the page was silenced: both are saved, and one question during
  // the load makes the count 1. documentChecked(false) then gives 1 + 3 = 4 and silences the page
  // again, while documentChecked(true) leaves it at 1.
  beforeGuess_ = Asked{asked_, silenced_};
  asked_ = 0;
  silenced_ = false;
}

void ScriptQuestions::loadEnded() {
  loadingFrom_.reset();
  leaving_ = false;
  if (sentElsewhere_ == SentElsewhere::loading) sentElsewhere_ = SentElsewhere::no;
}

void ScriptQuestions::documentChecked(bool isNew) {
  const std::optional<Asked> before = std::exchange(beforeGuess_, std::nullopt);
  if (isNew && !before) {
    asked_ = 0;
    silenced_ = false;
  } else if (!isNew && before) {
    asked_ += before->count;
    silenced_ = silenced_ || before->silenced;
  }
}

}  // namespace plugins::webview
