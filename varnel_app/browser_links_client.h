#pragma once

#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace varnel::app {

// The browser page's end of "varnel/browser_links": takes the links a later start of the program handed
// over. The handler is installed before the page declares itself ready, and links that arrive before the
// page can open them wait, all of them and in order, with their answers held until they are opened, so
// none is lost.
class BrowserLinksClient {
 public:
  static inline const QString kChannel = QStringLiteral("varnel/browser_links");
  using OpenLink = std::function<void(const QString& url)>;

  BrowserLinksClient(engine::Messenger* messenger, OpenLink openLink);
  // Tells the host the page is gone, so that it queues links again.
  ~BrowserLinksClient();
  BrowserLinksClient(const BrowserLinksClient&) = delete;
  BrowserLinksClient& operator=(const BrowserLinksClient&) = delete;

  // The page can open links: the waiting ones open in arrival order, then the host hears "ready".
  void markReady();
  bool ready() const { return ready_; }

 private:
  struct Waiting {
    QString url;
    engine::MethodResult result;
  };

  void handleCall(const engine::MethodCall& call, const engine::MethodResult& result);
  void sendReady(bool ready);

  engine::MethodChannel channel_;
  OpenLink openLink_;
  bool ready_ = false;
  std::vector<Waiting> waiting_;
  std::shared_ptr<BrowserLinksClient*> life_ = std::make_shared<BrowserLinksClient*>(this);
};

}  // namespace varnel::app
