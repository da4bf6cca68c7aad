#pragma once

#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "event_wait.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace host_test {

// Both ends of a fresh messenger: the host's channel under test on one, the test playing the app on
// the other. Deliveries go through the event loop, which drain() runs.
class ChannelTestBase : public ::testing::Test {
 protected:
  ChannelTestBase() { std::tie(app_, host_) = engine::Messenger::createPair(); }

  static void drain() {
    for (int round = 0; round < 10; ++round) {
      QCoreApplication::processEvents();
    }
  }

  // Calls a method from the app's side and returns the reply once it has come.
  engine::MethodReply call(const QString& channel, const QString& method,
                           engine::EncodableValue argument = {}) {
    std::optional<engine::MethodReply> reply;
    engine::MethodChannel(channel, app_.get())
        .invokeMethod(method, std::move(argument), [&reply](engine::MethodReply answer) { reply = answer; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, test::kEventWaitMs));
    return reply.value_or(engine::MethodReply::missingHandler());
  }

  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
};

}  // namespace host_test
