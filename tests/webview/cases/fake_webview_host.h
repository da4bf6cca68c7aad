/*
 * Plays the native end of the web-view channels inside the test process. Two linked messengers
 * carry the traffic: the app side uses the one from appMessenger(), and handlers on the other
 * record each call and answer from the public fields. A test sets those fields before the call
 * they should affect. Events can be emitted only once the app has started listening, because that
 * is when the sink arrives.
 */
#pragma once

#include "engine/event_channel.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QString>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace test {

// The host's side of the web-view protocol, scripted by the test: it creates view 7, records every call
// and answers per-view calls with what the test put in replies.
class FakeWebviewHost {
 public:
  static constexpr std::int64_t kViewId = 7;

  FakeWebviewHost() {
    auto [app, host] = engine::Messenger::createPair();
    app_ = std::move(app);
    host_ = std::move(host);
    engine::MethodChannel global(QStringLiteral("io.kel.webview.win"), host_.get());
    // The handlers capture this, so a host must stay at the address where it was built.
    global.setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
      globalCalls.push_back(call);
      if (call.method == u"initialize") {
        // An error set by the test wins over initializeReply.
        if (initializeError) {
          result.error(QStringLiteral("create_failed"), *initializeError);
          return;
        }
        result.success(initializeReply);
        return;
      }
      result.success();
    });
    viewChannel().setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
      viewCalls.push_back(call);
      const auto reply = replies.find(call.method);
      // A method without a scripted reply still succeeds, with a null value.
      result.success(reply == replies.end() ? engine::EncodableValue() : reply->second);
    });
    engine::EventChannel(QStringLiteral("io.kel.webview.win/7/events"), host_.get())
        .setStreamHandler(engine::StreamHandler{
            [this](const engine::EncodableValue&, const engine::EventSink& sink) { sink_ = sink; },
            [this](const engine::EncodableValue&) { cancelled = true; }});
  }

  engine::Messenger* appMessenger() const { return app_.get(); }
  engine::MethodChannel viewChannel() const {
    return engine::MethodChannel(QStringLiteral("io.kel.webview.win/7"), host_.get());
  }

  // Sends one event to the app and lets it arrive.
  void emitEvent(const QString& type, engine::EncodableValue value) {
    // Fails the test if the app has not subscribed yet; created() in the controller tests settles
    // first for this reason.
    ASSERT_TRUE(sink_.has_value());
    sink_->success(engine::EncodableMap{{engine::EncodableValue("type"), engine::EncodableValue(type)},
                                        {engine::EncodableValue("value"), std::move(value)}});
    settle();
  }

  // One delivered message can queue another, so several rounds are run. It does not wait for
  // timers or worker threads.
  static void settle() {
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents();
    }
  }

  std::vector<QString> viewMethods() const {
    std::vector<QString> names;
    for (const auto& call : viewCalls) {
      names.push_back(call.method);
    }
    return names;
  }

  // By default creation succeeds with view 7, the id that the channel names above also contain.
  engine::EncodableValue initializeReply =
      engine::EncodableMap{{engine::EncodableValue("textureId"), engine::EncodableValue(kViewId)}};
  std::optional<QString> initializeError;
  std::map<QString, engine::EncodableValue> replies;
  std::vector<engine::MethodCall> globalCalls;
  std::vector<engine::MethodCall> viewCalls;
  bool cancelled = false;

 private:
  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::optional<engine::EventSink> sink_;
};

}  // namespace test
