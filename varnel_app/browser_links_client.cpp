/*
 * Takes "open" calls from the host, checks the address and either opens it at once or keeps it
 * with its unanswered result until markReady. The host hears readiness as true once the backlog is
 * opened and as false on destruction. The channel handler holds a weak pointer to life_, so a call
 * that comes after the object's end is answered without touching it.
 */
#include "varnel_app/browser_links_client.h"

#include "varnel/browser/navigation_policy.h"

#include <QDebug>

namespace varnel::app {

BrowserLinksClient::BrowserLinksClient(engine::Messenger* messenger, OpenLink openLink)
    : channel_(kChannel, messenger), openLink_(std::move(openLink)) {
  channel_.setMethodCallHandler([weak = std::weak_ptr<BrowserLinksClient*>(life_)](
                                    const engine::MethodCall& call, const engine::MethodResult& result) {
    if (const auto life = weak.lock()) {
      (*life)->handleCall(call, result);
    } else {
      result.notImplemented();
    }
  });
}

BrowserLinksClient::~BrowserLinksClient() {
  sendReady(false);
  channel_.setMethodCallHandler({});
  // Links still waiting were never opened: answering "not implemented" tells the host nobody takes
  // links now, and it keeps the later ones queued until a page is ready again.
  for (const Waiting& waiting : waiting_) {
    waiting.result.notImplemented();
  }
}

void BrowserLinksClient::markReady() {
  if (ready_) {
    return;
  }
  ready_ = true;
  // Moved out before the loop, so that a callback leading back to waiting_ cannot upset the
  // iteration.
  std::vector<Waiting> waiting = std::exchange(waiting_, {});
  for (const Waiting& link : waiting) {
    openLink_(link.url);
    link.result.success();
  }
  // Sent after the loop, so links the host releases on hearing it come behind those that waited
  // here.
  sendReady(true);
}

void BrowserLinksClient::handleCall(const engine::MethodCall& call, const engine::MethodResult& result) {
  if (call.method != QLatin1String("open")) {
    result.notImplemented();
    return;
  }
  const QString* url = call.arguments.asString();
  // Checked before queueing, so waiting_ holds nothing but accepted web addresses.
  if (!url || !browser::NavigationPolicy::webUri(*url)) {
    result.error(QStringLiteral("invalid_url"), QStringLiteral("Only web addresses can be opened."));
    return;
  }
  if (!ready_) {
    waiting_.push_back({*url, result});
    return;
  }
  openLink_(*url);
  result.success();
}

void BrowserLinksClient::sendReady(bool ready) {
  // The reply handler captures the flag and not this, because the destructor sends too and the
  // reply may come after it.
  channel_.invokeMethod(QStringLiteral("setReady"), ready, [ready](const engine::MethodReply& reply) {
    if (reply.kind != engine::MethodReply::Kind::Success) {
      qWarning().noquote() << "The host did not take readiness" << ready << reply.code << reply.message;
    }
  });
}

}  // namespace varnel::app
