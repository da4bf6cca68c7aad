/*
 * Feeds queued links to the app one at a time over a method channel. A successful append, a valid
 * setReady and a reply that removes a link all end in dispatchNext, which sends the front link
 * only when the app is ready and no reply is outstanding. The link stays queued while it is out,
 * so it counts against both bounds until finishOpen removes it.
 */
#include "host/browser_links_channel.h"

#include <utility>

namespace host {

BrowserLinksChannel::BrowserLinksChannel(engine::Messenger* messenger)
    : channel_(QStringLiteral("varnel/browser_links"), messenger) {
  channel_.setMethodCallHandler(
      [this](const engine::MethodCall& call, engine::MethodResult result) { handleCall(call, result); });
}

// The handler captures this, so it must not outlive the object.
BrowserLinksChannel::~BrowserLinksChannel() { channel_.setMethodCallHandler({}); }

bool BrowserLinksChannel::hasRoomFor(const BrowserLink& link) const {
  return pending_.size() < kMaxPendingLinks && pendingBytes_ + link.text.size() <= kMaxPendingBytes;
}

bool BrowserLinksChannel::append(BrowserLink link) {
  if (!hasRoomFor(link)) {
    return false;
  }
  pendingBytes_ += link.text.size();
  pending_.push_back(std::move(link));
  dispatchNext();
  return true;
}

void BrowserLinksChannel::handleCall(const engine::MethodCall& call, const engine::MethodResult& result) {
  if (call.method != u"setReady") {
    result.notImplemented();
    return;
  }
  const std::optional<bool> ready = call.arguments.toBool();
  if (!ready) {
    result.error(QStringLiteral("invalid_argument"), QStringLiteral("A readiness flag is required."));
    return;
  }
  ready_ = *ready;
  result.success();
  dispatchNext();
}

void BrowserLinksChannel::dispatchNext() {
  if (!ready_ || inFlight_ || pending_.empty()) {
    return;
  }
  // Set before the call, so an append or setReady that arrives before the reply cannot offer the
  // same link twice.
  inFlight_ = true;
  const std::weak_ptr<int> alive = livenessToken_;
  const BrowserLink& link = pending_.front();
  channel_.invokeMethod(
      link.kind == BrowserLink::Kind::tell ? QStringLiteral("tell") : QStringLiteral("open"),
      QString::fromStdString(link.text), [this, alive](const engine::MethodReply& reply) {
        if (alive.expired()) {
          return;
        }
        finishOpen(reply);
      });
}

void BrowserLinksChannel::finishOpen(const engine::MethodReply& reply) {
  inFlight_ = false;
  const bool appCannotOpen = reply.kind == engine::MethodReply::Kind::NotImplemented ||
                             reply.kind == engine::MethodReply::Kind::MissingHandler;
  if (appCannotOpen) {
    // The front link stays queued; were ready_ still true, the next append would offer it again to
    // an app without a handler.
    ready_ = false;
    return;
  }
  pendingBytes_ -= pending_.front().text.size();
  pending_.pop_front();
  dispatchNext();
}

}  // namespace host
