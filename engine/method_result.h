#pragma once

#include "engine/encodable_value.h"
#include "engine/messenger.h"

#include <QString>

#include <memory>

namespace engine {

// The answer to one incoming method call. A handler may answer at once or keep a copy and answer later;
// all copies share one answer. The first answer counts: later ones are ignored with a warning.
//
// When the last copy goes away unanswered, the caller gets the error "unanswered" ("The call ended
// without an answer."). An error, not "not implemented": the method exists and its handler failed, and a
// caller that took "not implemented" would conclude the feature is absent (the host's link queue, for
// one, would stop offering links).
class MethodResult {
 public:
  MethodResult(QString channel, QString method, Messenger::Reply reply);

  void success(EncodableValue value = {}) const;
  void error(QString code, QString message, EncodableValue details = {}) const;
  void notImplemented() const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace engine
