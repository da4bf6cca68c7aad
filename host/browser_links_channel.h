#pragma once

#include "engine/messenger.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_reply.h"
#include "engine/method_result.h"
#include "host/browser_link.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

namespace host {

// The host's side of "varnel/browser_links" and the queue of links handed over by later starts, and of the
// first start's sentence when the browser does not open its arguments. The app declares with "setReady"
// whether it can take links; while it is ready the host offers the oldest link, one at a time, with "open"
// and the address, or with "tell" and the sentence to show the user, and removes it when the reply comes.
//
// A URL is never lost because the app was not ready for it: URLs wait while the app is not ready, and a
// URL the app answers with "not implemented" (its handler is not installed yet or any more) stays at the
// front and is offered again after the next "setReady" true. An error reply is the app's refusal of that
// URL, which drops it.
class BrowserLinksChannel {
 public:
  // Bounds only against a flood far beyond what a person or a script starting the browser for each of a
  // list of addresses does: the app opens them one by one, so a few hundred may wait at once.
  static constexpr std::size_t kMaxPendingLinks = 1024;
  static constexpr std::size_t kMaxPendingBytes = 4 * 1024 * 1024;

  explicit BrowserLinksChannel(engine::Messenger* messenger);
  ~BrowserLinksChannel();
  BrowserLinksChannel(const BrowserLinksChannel&) = delete;
  BrowserLinksChannel& operator=(const BrowserLinksChannel&) = delete;

  // Whether the link may still wait behind those waiting, within both bounds.
  bool hasRoomFor(const BrowserLink& link) const;
  // Queues a link that passed the hand-off checks, after those waiting; false when there is no room.
  bool append(BrowserLink link);

  bool ready() const { return ready_; }
  bool inFlight() const { return inFlight_; }
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  void handleCall(const engine::MethodCall& call, const engine::MethodResult& result);
  void dispatchNext();
  void finishOpen(const engine::MethodReply& reply);

  engine::MethodChannel channel_;
  std::deque<BrowserLink> pending_;
  std::size_t pendingBytes_ = 0;
  bool ready_ = false;
  bool inFlight_ = false;
  // Replies hold only a weak reference: once this object is gone, a late reply does nothing.
  std::shared_ptr<int> livenessToken_ = std::make_shared<int>(0);
};

}  // namespace host
