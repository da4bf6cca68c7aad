#pragma once

#include "engine/method_channel.h"
#include "plugins/webview/webview_page.h"

#include <QDateTime>
#include <QEventLoop>
#include <QPointer>

#include <functional>
#include <optional>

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
  // Ends the wait as a dismissal unless the app's answer came first: the user sent the page elsewhere.
  // The question returns once control is back in its loop.
  void dismiss();
  // The user sends the page elsewhere: until the load that takes it there ends, a question the page asks
  // is answered at once as dismissed, so that a page asking again and again cannot keep the engine from
  // the load. The engine's own question whether to leave the page is asked as ever.
  void leaving() { leaving_ = true; }
  // The user sent the page elsewhere as it asked, in a load held until the page has its answer. Until the
  // engine has asked the page whether to leave for that load, and again while the load runs, a question
  // whether to leave is for a way of the page's own, which the user's "leave" must not take: the page stays,
  // unasked.
  void sentElsewhere() { sentElsewhere_ = SentElsewhere::held; }
  // The held load goes to the engine, which asks the page whether to leave for it.
  void sentLoadMade();
  // A load of a new document began in the main frame, while the view showed the document committed at
  // `committed`. A page that moves within its document (a hash, a pushed or replaced address, a frame)
  // stamps its entry anew as well, but starts no load.
  void loadStarted(const QDateTime& committed);
  // A question comes while the view shows the document committed at `committed`. A new stamp since a load
  // began is taken for a new document, which may ask before its load ends, until the load's end tells.
  void documentIs(const QDateTime& committed);
  // The load ended; what it left shown is told by documentChecked.
  void loadEnded();
  // Whether the document shown after a load is one the view has not seen end a load before. A new one
  // starts with no questions asked and may ask again, also at the same address; the same one (a reply
  // without content, a stopped load, a move within the page while it ran) keeps what it had, the stop too.
  void documentChecked(bool isNew);

 private:
  QPointer<QEventLoop> loop_;
  // The stamp of the document shown when a load began, while that load has not brought a new one.
  std::optional<QDateTime> loadingFrom_;
  struct Asked {
    int count = 0;
    bool silenced = false;
  };
  // What the document had before a question during a load was taken for a new document's, until the
  // load's end tells whether it was.
  std::optional<Asked> beforeGuess_;
  int asked_ = 0;
  bool silenced_ = false;
  bool closed_ = false;
  bool leaving_ = false;
  enum class SentElsewhere { no, held, asking, loading };
  SentElsewhere sentElsewhere_ = SentElsewhere::no;
};

}  // namespace plugins::webview
