/*
 * Runs the links client against a fake host over an in-memory messenger pair. The host end offers
 * links with "open" and records the client's "setReady" calls, while the client passes accepted
 * links to a callback that collects them. Messages are queued, so a test has to call drain()
 * before it looks at answers, opened links or readiness.
 */
#include "varnel_app/browser_links_client.h"
#include "engine/channel_exceptions.h"
#include "fake_host.h"
#include "run_task.h"

#include <gtest/gtest.h>

using engine::EncodableValue;
using frame_test::drain;
using frame_test::FakeHostChannel;
using varnel::app::BrowserLinksClient;

namespace {

class BrowserLinksClientTest : public ::testing::Test {
 protected:
  BrowserLinksClientTest() {
    std::tie(app_, hostEnd_) = engine::Messenger::createPair();
    host_ = std::make_unique<FakeHostChannel>(BrowserLinksClient::kChannel, hostEnd_.get());
  }

  // Offers a link as the host does and keeps its answer: "success", an error code, or empty while none.
  std::shared_ptr<QString> offer(const QString& url) {
    // Shared between the caller and the reply callback, because the answer arrives only after this
    // function has returned.
    auto answer = std::make_shared<QString>();
    host_->channel().invokeMethod("open", url, [answer](const engine::MethodReply& reply) {
      *answer = reply.kind == engine::MethodReply::Kind::Success ? QStringLiteral("success")
                : reply.kind == engine::MethodReply::Kind::Error ? reply.code
                                                                 : QStringLiteral("other");
    });
    return answer;
  }

  // The setReady values in the order the host received them, so a test can check the whole
  // sequence and notice a repeated or missing call.
  std::vector<EncodableValue> readiness() const {
    std::vector<EncodableValue> values;
    for (const auto& call : host_->calls) {
      if (call.method == "setReady") values.push_back(call.arguments);
    }
    return values;
  }

  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> hostEnd_;
  // Declared after the messengers, so it is destroyed before the host end it is attached to.
  std::unique_ptr<FakeHostChannel> host_;
  std::vector<QString> opened_;
};

TEST_F(BrowserLinksClientTest, LinksBeforeReadinessWaitInOrderAndOpenOnceReady) {
  // Held by pointer so that the test can destroy the client while the host end is still listening.
  auto client = std::make_unique<BrowserLinksClient>(app_.get(),
                                                     [this](const QString& url) { opened_.push_back(url); });
  const auto first = offer("https://a.example/");
  const auto second = offer("https://b.example/");
  drain();
  // Held, not dropped: no answer yet, nothing opened, the host has not heard "ready".
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(*first, "");
  EXPECT_TRUE(readiness().empty());

  client->markReady();
  drain();
  EXPECT_EQ(opened_, (std::vector<QString>{"https://a.example/", "https://b.example/"}));
  EXPECT_EQ(*first, "success");
  EXPECT_EQ(*second, "success");
  EXPECT_EQ(readiness(), (std::vector<EncodableValue>{true}));

  const auto third = offer("https://c.example/");
  drain();
  EXPECT_EQ(opened_.back(), "https://c.example/");
  EXPECT_EQ(*third, "success");

  // Destroying the client has to withdraw its readiness, which reaches the host as a second call
  // with false.
  client.reset();
  drain();
  EXPECT_EQ(readiness(), (std::vector<EncodableValue>{true, false}));
}

TEST_F(BrowserLinksClientTest, OnlyWebAddressesAreOpened) {
  BrowserLinksClient client(app_.get(), [this](const QString& url) { opened_.push_back(url); });
  client.markReady();
  const auto file = offer("file:///etc/passwd");
  // Refused here, although the same text as a launch argument is accepted with the space encoded:
  // a handed-over link has to be a finished address already.
  const auto spaced = offer("https://a.example/a b");
  auto notText = std::make_shared<QString>();
  // An argument that is not text gets the same error code as a bad address, so the host still
  // receives an answer.
  host_->channel().invokeMethod("open", 42,
                                [notText](const engine::MethodReply& reply) { *notText = reply.code; });
  drain();
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(*file, "invalid_url");
  EXPECT_EQ(*spaced, "invalid_url");
  EXPECT_EQ(*notText, "invalid_url");
}

TEST_F(BrowserLinksClientTest, OtherMethodsAreNotImplemented) {
  BrowserLinksClient client(app_.get(), [](const QString&) {});
  // The client was never marked ready, so this also shows that an unknown method is refused at
  // once and not held back like a link.
  EXPECT_THROW(test::runTask(host_->channel().invokeMethod("close")), engine::NotImplementedException);
}

}  // namespace
