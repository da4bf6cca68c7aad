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
    app_ = std::move(app);
    host_ = std::move(host);
    engine::MethodChannel(BrowserLinks::kChannel, host_.get())
        .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
          if (call.method == u"setReady")
            readiness_.push_back(call.arguments == engine::EncodableValue(true));
          result.success();
        });
  }

  void handOver(const QString& url) {
    engine::MethodChannel(BrowserLinks::kChannel, host_.get())
        .invokeMethod(QStringLiteral("open"), url,
                      [this](engine::MethodReply reply) { replies_.push_back(reply); });
    settle();
  }
  static void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  BrowserLinks::OpenLink recorder() {
    return [this](QString url) -> QCoro::Task<void> { return record(this, std::move(url)); };
  }
  static QCoro::Task<void> record(BrowserLinksTest* self, QString url) {
    if (url.contains(QStringLiteral("fails"))) throw foundation::UserError(QStringLiteral("No tab for it."));
    self->opened_.push_back(url);
    co_return;
  }

  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::vector<bool> readiness_;
  std::vector<engine::MethodReply> replies_;
  std::vector<QString> opened_;
};

TEST_F(BrowserLinksTest, WaitingLinksAreNotDroppedWhenThePageGoesBeforeItIsReady) {
  auto links = std::make_unique<BrowserLinks>(app_.get(), recorder());
  handOver(QStringLiteral("https://a.example/"));
  EXPECT_TRUE(replies_.empty());
  EXPECT_EQ(links->waitingCount(), 1u);
  links.reset();
  settle();
  // "Not implemented" makes the host count the app as not ready and keep the link for the next page.
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0].kind, engine::MethodReply::Kind::NotImplemented);
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(readiness_, std::vector<bool>{false});
}

TEST_F(BrowserLinksTest, AFailureToOpenIsTheAnswersError) {
  BrowserLinks links(app_.get(), recorder());
  test::runTask(links.markReady());
  settle();
  EXPECT_EQ(readiness_, std::vector<bool>{true});
  handOver(QStringLiteral("https://fails.example/"));
  handOver(QStringLiteral("https://b.example/"));
  ASSERT_EQ(replies_.size(), 2u);
  EXPECT_EQ(replies_[0].kind, engine::MethodReply::Kind::Error);
  EXPECT_EQ(replies_[0].message, QStringLiteral("No tab for it."));
  EXPECT_EQ(replies_[1].kind, engine::MethodReply::Kind::Success);
  EXPECT_EQ(opened_, std::vector<QString>{QStringLiteral("https://b.example/")});
}

}  // namespace
