#pragma once

#include "engine/messenger.h"
#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace frame_test {

// The host's end of one channel: records every call and answers with the given rule (success with no
// value unless told otherwise).
class FakeHostChannel {
 public:
  using Answer = std::function<void(const engine::MethodCall& call, const engine::MethodResult& result)>;

  FakeHostChannel(const QString& name, engine::Messenger* host) : channel_(name, host) {
    channel_.setMethodCallHandler([this](const engine::MethodCall& call, const engine::MethodResult& result) {
      calls.push_back(call);
      if (answer) {
        answer(call, result);
      } else {
        result.success();
      }
    });
  }

  std::vector<QString> methods() const {
    std::vector<QString> names;
    for (const auto& call : calls) {
      names.push_back(call.method);
    }
    return names;
  }
  int count(const QString& method) const {
    int n = 0;
    for (const auto& call : calls) {
      n += call.method == method ? 1 : 0;
    }
    return n;
  }

  const engine::MethodChannel& channel() const { return channel_; }

  std::vector<engine::MethodCall> calls;
  Answer answer;

 private:
  engine::MethodChannel channel_;
};

// Runs every delivery already queued and the ones those queue in turn.
inline void drain() {
  for (int round = 0; round < 20; ++round) {
    QCoreApplication::processEvents();
  }
}

}  // namespace frame_test
