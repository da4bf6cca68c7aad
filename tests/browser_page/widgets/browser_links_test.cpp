/*
 * Tests how BrowserLinks receives links and sentences from a host over a method channel, holds
 * them until markReady(), and then handles them in order. The fixture plays the host on one end of
 * a messenger pair and gives the other end to BrowserLinks. It records the setReady calls and the
 * replies, and its callbacks record what was opened or told. Messages need the event loop to cross
 * the pair, so the tests pump events before checking.
 */
#include "varnel/browser/browser_links.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "foundation/errors.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using varnel::browser::BrowserLinks;

class BrowserLinksTest : public ::testing::Test {
 protected:
  BrowserLinksTest() {
    auto [app, host] = engine::Messenger::createPair();
    // BrowserLinks gets app_ as a raw pointer, so the fixture keeps both ends alive; the links
    // made inside a test are gone before these members are.
    app_ = std::move(app);
    host_ = std::move(host);
    // The channel object is a temporary, but the handler stays registered with host_ and goes on
    // receiving calls.
    engine::MethodChannel(BrowserLinks::kChannel, host_.get())
        .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
          if (call.method == u"setReady")
            readiness_.push_back(call.arguments == engine::EncodableValue(true));
          result.success();
        });
  }

  void handOver(const QString& url, const QString& method = QStringLiteral("open")) {
    // The reply may come long after this returns: a held link is answered only once it has been
    // opened or BrowserLinks is destroyed.
    engine::MethodChannel(BrowserLinks::kChannel, host_.get())
        .invokeMethod(method, url, [this](engine::MethodReply reply) { replies_.push_back(reply); });
    settle();
  }
  static void settle() {
    // Handling one event can post the next, such as a call and then its reply, so one round is not
    // enough. The fixed number of rounds ends even if events keep coming.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  BrowserLinks::Tell teller() {
    return [this](const QString& sentence) { events_.push_back(QStringLiteral("told ") + sentence); };
  }
  BrowserLinks::OpenLink recorder() {
    // The coroutine is a static function taking its data as parameters, which are kept in its own
    // frame. Captures of a coroutine lambda would be lost if the lambda were destroyed while it
    // was suspended.
    return [this](QString url) -> QCoro::Task<void> { return record(this, std::move(url)); };
  }
  static QCoro::Task<void> record(BrowserLinksTest* self, QString url) {
    // Throws before recording, so a failed link appears in neither opened_ nor events_.
    if (url.contains(QStringLiteral("fails"))) throw foundation::UserError(QStringLiteral("No tab for it."));
    self->opened_.push_back(url);
    self->events_.push_back(QStringLiteral("opened ") + url);
    co_return;
  }

  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::vector<bool> readiness_;
  std::vector<engine::MethodReply> replies_;
  std::vector<QString> opened_;
  std::vector<QString> events_;
};

TEST_F(BrowserLinksTest, WaitingLinksAreNotDroppedWhenThePageGoesBeforeItIsReady) {
  auto links = std::make_unique<BrowserLinks>(app_.get(), recorder(), teller());
  handOver(QStringLiteral("https://a.example/"));
  EXPECT_TRUE(replies_.empty());
  EXPECT_EQ(links->waitingCount(), 1u);
  links.reset();
  settle();
  // "Not implemented" makes the host count the app as not ready and keep the link for the next page.
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0].kind, engine::MethodReply::Kind::NotImplemented);
  EXPECT_TRUE(opened_.empty());
  // markReady() was never called, so the host is told false and never true.
  EXPECT_EQ(readiness_, std::vector<bool>{false});
}

TEST_F(BrowserLinksTest, AFailureToOpenIsTheAnswersError) {
  BrowserLinks links(app_.get(), recorder(), teller());
  test::runTask(links.markReady());
  settle();
  EXPECT_EQ(readiness_, std::vector<bool>{true});
  handOver(QStringLiteral("https://fails.example/"));
  handOver(QStringLiteral("https://b.example/"));
  // A failure answers only its own link with the error's text; the next link is still opened.
  ASSERT_EQ(replies_.size(), 2u);
  EXPECT_EQ(replies_[0].kind, engine::MethodReply::Kind::Error);
  EXPECT_EQ(replies_[0].message, QStringLiteral("No tab for it."));
  EXPECT_EQ(replies_[1].kind, engine::MethodReply::Kind::Success);
  EXPECT_EQ(opened_, std::vector<QString>{QStringLiteral("https://b.example/")});
}

// What a start tells the user instead of an address waits for the restore with the links, and shows in
// the order it came among them.
TEST_F(BrowserLinksTest, ASentenceToTellWaitsForTheRestoreAndShowsInItsPlace) {
  BrowserLinks links(app_.get(), recorder(), teller());
  handOver(QStringLiteral("https://a.example/"));
  handOver(QStringLiteral("Varnel opens one web address at a time and takes no other arguments."),
           QStringLiteral("tell"));
  handOver(QStringLiteral("https://b.example/"));
  EXPECT_TRUE(events_.empty());
  test::runTask(links.markReady());
  settle();
  EXPECT_EQ(events_, (std::vector<QString>{
                         QStringLiteral("opened https://a.example/"),
                         QStringLiteral("told Varnel opens one web address at a time and takes no other "
                                        "arguments."),
                         QStringLiteral("opened https://b.example/")}));
  // After markReady() nothing is held any more, so this sentence is told within handOver() itself.
  handOver(QStringLiteral("This address is not valid UTF-8 text, so Varnel cannot open it."),
           QStringLiteral("tell"));
  EXPECT_EQ(events_.back(),
            QStringLiteral("told This address is not valid UTF-8 text, so Varnel cannot open it."));
  // Sentences are answered like links: three replies came after the restore and one for the late
  // sentence.
  ASSERT_EQ(replies_.size(), 4u);
  for (const auto& reply : replies_) EXPECT_EQ(reply.kind, engine::MethodReply::Kind::Success);
}

}  // namespace
