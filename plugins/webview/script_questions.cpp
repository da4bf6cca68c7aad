#include "plugins/webview/script_questions.h"

#include <memory>
#include <optional>

namespace plugins::webview {

using engine::EncodableMap;
using engine::EncodableValue;

WebviewPage::ScriptAnswer ScriptQuestions::ask(const engine::MethodChannel& channel,
                                               const WebviewPage::ScriptQuestion& question) {
  const EncodableMap arguments{{EncodableValue("kind"), EncodableValue(question.kind)},
                               {EncodableValue("message"), EncodableValue(question.message)},
                               {EncodableValue("defaultText"), EncodableValue(question.defaultText)},
                               {EncodableValue("url"), EncodableValue(question.origin.toString())}};
  QEventLoop loop;
  auto answer = std::make_shared<std::optional<WebviewPage::ScriptAnswer>>();
  channel.invokeMethod(QStringLiteral("scriptDialog"), EncodableValue(arguments),
                       [answer, wait = QPointer<QEventLoop>(&loop)](engine::MethodReply reply) {
                         WebviewPage::ScriptAnswer given;
                         if (reply.kind == engine::MethodReply::Kind::Success) {
                           const EncodableValue* accepted = reply.value.lookup(QStringLiteral("accepted"));
                           const EncodableValue* text = reply.value.lookup(QStringLiteral("text"));
                           given.accepted = accepted && accepted->toBool() == true;
                           if (text && text->asString()) given.text = *text->asString();
                         }
                         *answer = given;
                         if (wait) wait->quit();
                       });
  if (!answer->has_value()) {
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
  }
  return answer->value_or(WebviewPage::ScriptAnswer{});
}

void ScriptQuestions::close() {
  if (loop_) loop_->quit();
}

}  // namespace plugins::webview
