#pragma once

#include "engine/messenger.h"
#include "event_wait.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace engine_test {

// Both ends of a fresh messenger, and a way to let the event loop run until something happened.
class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() { std::tie(app_, host_) = engine::Messenger::createPair(); }

  static bool waitUntil(const std::function<bool()>& done, int timeoutMs = test::kEventWaitMs) {
    return QTest::qWaitFor(done, timeoutMs);
  }
  // Runs every delivery that is already queued, and the ones those queue in turn.
  static void drain() {
    for (int round = 0; round < 10; ++round) {
      QCoreApplication::processEvents();
    }
  }

  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
};

}  // namespace engine_test
