#pragma once

#include "engine/method_channel.h"
#include "plugins/webview/webview_page.h"

#include <QEventLoop>
#include <QPointer>

namespace plugins::webview {

// Hands a page's alert, confirm and prompt to the app as "scriptDialog" calls on the view's channel and
// waits for the answer in an event loop of its own, as the engine asks synchronously. A malformed or
// missing answer dismisses the question.
class ScriptQuestions {
 public:
  WebviewPage::ScriptAnswer ask(const engine::MethodChannel& channel,
                                const WebviewPage::ScriptQuestion& question);
  // While true the page is inside its question and must not be destroyed.
  bool waiting() const { return loop_ != nullptr; }
  // Ends the wait as a dismissal; the question returns once control is back in its loop.
  void close();

 private:
  QPointer<QEventLoop> loop_;
};

}  // namespace plugins::webview
