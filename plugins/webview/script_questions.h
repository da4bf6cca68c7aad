#pragma once

#include "engine/method_channel.h"
#include "plugins/webview/webview_page.h"

#include <QEventLoop>
#include <QPointer>

namespace plugins::webview {

// Hands a page's alert, confirm and prompt to the app as "scriptDialog" calls on the view's channel and
// waits for the answer in an event loop of its own, as the engine asks synchronously. A malformed or
// missing answer dismisses the question. From a page's second question on the app may offer to stop the
// page asking: its further questions are then answered at once, until the page is loaded again.
class ScriptQuestions {
 public:
  WebviewPage::ScriptAnswer ask(const engine::MethodChannel& channel,
                                const WebviewPage::ScriptQuestion& question);
  // While true the page is inside its question and must not be destroyed.
  bool waiting() const { return loop_ != nullptr; }
  // Ends the wait as a dismissal and answers every later question at once: the view is going, and a
  // page that asks in a loop would otherwise ask again before it goes. The question returns once control
  // is back in its loop.
  void close();
  // A new page starts with no questions asked and may ask again.
  void pageLoaded();

 private:
  QPointer<QEventLoop> loop_;
  int asked_ = 0;
  bool silenced_ = false;
  bool closed_ = false;
};

}  // namespace plugins::webview
