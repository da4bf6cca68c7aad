/*
 * Receives handed-over links and sentences on a method channel and answers through the result that
 * came with the call. Until markReady runs, calls are parked in waiting_ together with their
 * results. Afterwards a sentence is shown at once, while a link opens in a spawned coroutine that
 * answers when opening ends.
 */
#include "varnel/browser/browser_links.h"

#include "foundation/async/spawn.h"

#include <QDebug>

#include <exception>

namespace varnel::browser {

BrowserLinks::BrowserLinks(engine::Messenger* messenger, OpenLink openLink, Tell tell)
    : channel_(kChannel, messenger), openLink_(std::move(openLink)), tell_(std::move(tell)) {
  // The handler holds a raw this, so the token decides whether it may still be used.
  channel_.setMethodCallHandler(
      [this, life = life_.token()](const engine::MethodCall& call, const engine::MethodResult& result) {
        if (life) {
          handleCall(call, result);
        } else {
          result.notImplemented();
        }
      });
}

BrowserLinks::~BrowserLinks() {
  sendReady(false);
  channel_.setMethodCallHandler({});
  // Links still waiting were never opened: "not implemented" makes the host count the app as not ready
  // and keep its later links queued for the next page.
  for (const Waiting& waiting : waiting_) {
    waiting.result.notImplemented();
  }
}

QCoro::Task<void> BrowserLinks::markReady() {
  if (ready_) co_return;
  // Set before the first await: a second markReady returns at once, and calls arriving meanwhile
  // do not land in waiting_, which nothing would drain again.
  ready_ = true;
  const foundation::async::LifetimeToken life = life_.token();
  std::vector<Waiting> waiting = std::exchange(waiting_, {});
  for (const Waiting& link : waiting) {
    if (link.tell) {
      tell_(link.text);
      link.result.success();
      continue;
    }
    co_await open(openLink_, link.text, link.result);
    // The object can be destroyed while a link opens, and the next round would read its members.
    if (!life) co_return;
  }
  sendReady(true);
}

void BrowserLinks::handleCall(const engine::MethodCall& call, const engine::MethodResult& result) {
  const QString* text = call.arguments.asString();
  const bool tell = call.method == QLatin1String("tell");
  if ((!tell && call.method != QLatin1String("open")) || !text) {
    result.success();
    return;
  }
  if (!ready_) {
    waiting_.push_back({tell, *text, result});
    return;
  }
  if (tell) {
    tell_(*text);
    result.success();
    return;
  }
  foundation::spawn(open(openLink_, *text, result), QStringLiteral("Opening a handed-over link"));
}

// Static, with parameters taken by value: the coroutine can outlast the BrowserLinks that started
// it, so it owns its callback, address and answer.
QCoro::Task<void> BrowserLinks::open(OpenLink openLink, QString url, engine::MethodResult result) {
  try {
    co_await openLink(url);
    result.success();
  } catch (const std::exception& error) {
    qWarning().noquote() << "A handed-over link could not be opened:" << error.what();
    result.error(QStringLiteral("open_failed"), QString::fromUtf8(error.what()));
  } catch (...) {
    result.error(QStringLiteral("open_failed"), QStringLiteral("The link could not be opened."));
  }
}

void BrowserLinks::sendReady(bool ready) {
  channel_.invokeMethod(QStringLiteral("setReady"), ready, [ready](const engine::MethodReply& reply) {
    // A host without the channel's handler is not an error: nothing hands links over then.
    if (reply.kind == engine::MethodReply::Kind::Error ||
        reply.kind == engine::MethodReply::Kind::NotImplemented) {
      qWarning().noquote() << "The host did not take readiness" << ready << reply.code << reply.message;
    }
  });
}

}  // namespace varnel::browser
