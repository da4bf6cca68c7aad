#pragma once

#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "foundation/async/lifetime.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <vector>

namespace varnel::browser {

// The browser page's end of "varnel/browser_links": takes what starts of the program hand over, each as
// the start read its arguments (foundation::readStartArguments): "open" with a web address to open, or
// "tell" with the sentence that tells the user why the browser opens nothing for them. What arrives before
// the page restored its tabs is kept, in order, with its answer held, and is taken once the page is
// ready; none is answered and dropped.
class BrowserLinks {
 public:
  static inline const QString kChannel = QStringLiteral("varnel/browser_links");
  using OpenLink = std::function<QCoro::Task<void>(QString url)>;
  using Tell = std::function<void(const QString& sentence)>;

  BrowserLinks(engine::Messenger* messenger, OpenLink openLink, Tell tell);
  // Tells the host the page is gone ("setReady" false) and removes the handler.
  ~BrowserLinks();
  BrowserLinks(const BrowserLinks&) = delete;
  BrowserLinks& operator=(const BrowserLinks&) = delete;

  // The page restored its tabs: the waiting links open, and the waiting sentences show, in arrival order;
  // then the host hears "setReady" true.
  QCoro::Task<void> markReady();
  bool ready() const { return ready_; }
  std::size_t waitingCount() const { return waiting_.size(); }

 private:
  struct Waiting {
    bool tell;
    QString text;
    engine::MethodResult result;
  };

  void handleCall(const engine::MethodCall& call, const engine::MethodResult& result);
  // Answers the host once the link is open; a failure to open it is the answer's error.
  static QCoro::Task<void> open(OpenLink openLink, QString url, engine::MethodResult result);
  void sendReady(bool ready);

  engine::MethodChannel channel_;
  OpenLink openLink_;
  Tell tell_;
  bool ready_ = false;
  std::vector<Waiting> waiting_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::browser
