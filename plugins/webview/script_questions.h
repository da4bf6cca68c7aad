#pragma once

#include "engine/method_channel.h"
#include "plugins/webview/webview_page.h"

#include <QDateTime>
#include <QEventLoop>
#include <QPointer>

#include <functional>

namespace plugins::webview {

// Hands a page's alert, confirm and prompt to the app as "scriptDialog" calls on the view's channel and
// waits for the answer in an event loop of its own, as the engine asks synchronously. A malformed or
// missing answer dismisses the question. From a page's second question on the app may offer to stop the
// page asking: its further questions are then answered at once, until a new document is shown. The
// question whether to leave a stopped page is answered "leave", so that the page can neither keep the user
// nor show it again and again.
class ScriptQuestions {
 public:
  // `showing` runs just before the question goes to the app, never for a question answered at once.
  WebviewPage::ScriptAnswer ask(const engine::MethodChannel& channel,
                                const WebviewPage::ScriptQuestion& question,
                                const std::function<void()>& showing);
  // While true the page is inside its question and must not be destroyed.
  bool waiting() const { return loop_ != nullptr; }
  // Ends the wait as a dismissal and answers every later question at once: the view is going, and a
  // page that asks in a loop would otherwise ask again before it goes. The question returns once control
  // is back in its loop.
  void close();
  // The view shows the document committed at `committed`: a new one, also the same address loaded again,
  // starts with no questions asked and may ask again, while a load that left the page where it was (a
  // reply without content, a stopped load) keeps it stopped.
  void documentIs(const QDateTime& committed);

 private:
  QPointer<QEventLoop> loop_;
  QDateTime document_;
  int asked_ = 0;
  bool silenced_ = false;
  bool closed_ = false;
};

}  // namespace plugins::webview
