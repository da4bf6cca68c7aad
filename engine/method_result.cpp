/*
 * Every copy of a result points at one shared State. The success, error and notImplemented calls
 * each build a MethodReply and pass it to State::answer, which sends the first as an envelope and
 * drops the rest. The destructor of State uses the same path to send an error when nothing was
 * sent.
 */
#include "engine/method_result.h"

#include "engine/method_reply.h"

#include <QDebug>

namespace engine {

struct MethodResult::State {
  QString channel;
  QString method;
  Messenger::Reply reply;
  bool answered = false;

  void answer(const MethodReply& outcome) {
    if (answered) {
      qWarning() << "Method" << method << "on channel" << channel
                 << "was answered twice; the later answer is ignored";
      return;
    }
    // Set before the reply runs, so a call that leads back here finds the answer already given.
    answered = true;
    reply(outcome.toEnvelope());
  }

  ~State() {
    if (!answered) {
      qWarning() << "Method" << method << "on channel" << channel << "ended without an answer";
      // Members outlive the destructor's body, so reply can still be called here.
      answer(MethodReply::error(QStringLiteral("unanswered"),
                                QStringLiteral("The call ended without an answer."), {}));
    }
  }
};

MethodResult::MethodResult(QString channel, QString method, Messenger::Reply reply)
    : state_(std::make_shared<State>()) {
  state_->channel = std::move(channel);
  state_->method = std::move(method);
  state_->reply = std::move(reply);
}

void MethodResult::success(EncodableValue value) const {
  state_->answer(MethodReply::success(std::move(value)));
}

void MethodResult::error(QString code, QString message, EncodableValue details) const {
  state_->answer(MethodReply::error(std::move(code), std::move(message), std::move(details)));
}

void MethodResult::notImplemented() const { state_->answer(MethodReply::notImplemented()); }

bool MethodResult::answered() const { return state_->answered; }

}  // namespace engine
