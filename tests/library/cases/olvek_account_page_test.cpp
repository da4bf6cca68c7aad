#include "varnel/pages/olvek_account_page.h"
#include "event_wait.h"
#include "fake_olvek_cloud.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "held_store.h"
#include "run_task.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using varnel::pages::OlvekAccountPage;

class OlvekAccountPageTest : public ::testing::Test {
 protected:
  void signIn() {
    const auto [access, refresh] = cloud_.issueSession();
    test::runTask(guests_->onLoginSuccess(access, std::nullopt, refresh));
  }

  OlvekAccountPage* open(OlvekAccountPage::SignIn signIn = {}) {
    page_ = std::make_unique<OlvekAccountPage>(guests_, std::move(signIn));
    page_->resize(700, 600);
    page_->show();
    return page_.get();
  }

  // Waits until the page shows `text`, then answers what it shows.
  QStringList settle(const QString& text) {
    (void)QTest::qWaitFor([&] { return page_->shownTexts().contains(text); }, test::kEventWaitMs);
    return page_->shownTexts();
  }

  test::FakeOlvekCloud cloud_;
  varnel::services::OlvekCloudOriginOverride origin_{cloud_.origin()};
  foundation::MemoryPreferenceStore prefs_;
  test::HeldStore held_{&prefs_};
  std::shared_ptr<varnel::services::GuestManager> guests_ =
      std::make_shared<varnel::services::GuestManager>(varnel::services::GuestManagerOptions{
          held_.source(), std::make_shared<foundation::MemorySecureStorage>(), {}, {}});
  std::unique_ptr<OlvekAccountPage> page_;
};

TEST_F(OlvekAccountPageTest, ShowsEmailAndPlanWithFallbacks) {
  cloud_.setProfileAnswer(R"({"profile":{"full_name":"Asha"}})");
  signIn();
  open();
  const QStringList shown = settle(QStringLiteral("Account details"));
  EXPECT_TRUE(shown.contains(QStringLiteral("Not provided")));
  EXPECT_TRUE(shown.contains(QStringLiteral("free")));
  EXPECT_TRUE(shown.contains(QStringLiteral("Sign out of OLVEK")));
}

TEST_F(OlvekAccountPageTest, ARejectedTokenIsRenewedOnceAndTheDetailsShowWithoutAMessage) {
  cloud_.setProfileAnswer(R"({"email":"a@example.org","plan":"pro"})");
  signIn();
  cloud_.failNext(test::FakeOlvekCloud::kProfilePath, 401);
  open();
  const QStringList shown = settle(QStringLiteral("Account details"));
  EXPECT_TRUE(shown.contains(QStringLiteral("a@example.org")));
  EXPECT_TRUE(shown.contains(QStringLiteral("pro")));
  EXPECT_EQ(cloud_.refreshCount(), 1);
  EXPECT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kProfilePath).size(), 2);
}

TEST_F(OlvekAccountPageTest, ARenewedTokenRejectedTooEndsTheSession) {
  signIn();
  cloud_.failNext(test::FakeOlvekCloud::kProfilePath, 401, 2);
  open();
  const QStringList shown = settle(QStringLiteral("Sign in to OLVEK"));
  EXPECT_TRUE(shown.contains(QStringLiteral("Your session has expired. Sign in to OLVEK again.")));
  EXPECT_FALSE(guests_->hasSession());
}

TEST_F(OlvekAccountPageTest, ServerAndNetworkFailuresShowTheirSentenceAndRetryLoadsAgain) {
  signIn();
  cloud_.failNext(test::FakeOlvekCloud::kProfilePath, 500);
  open();
  EXPECT_TRUE(settle(QStringLiteral("Account unavailable"))
                  .contains(QStringLiteral("Your OLVEK account could not be loaded. Please retry.")));
  page_->loadProfile();
  EXPECT_TRUE(settle(QStringLiteral("Account details")).contains(QStringLiteral("Plan")));

  {
    // Nothing listens at this origin any more. Its port is trusted as the fake cloud's is, so the request
    // goes out and finds no one, instead of being held back for a port no one of this user's holds.
    varnel::services::OlvekCloudOriginOverride closed(QUrl(QStringLiteral("http://127.0.0.1:9")),
                                                      [](quint16) { return true; });
    page_->loadProfile();
    const QStringList shown = settle(QStringLiteral("Account unavailable"));
    EXPECT_TRUE(shown.contains(OlvekAccountPage::kUnavailable)) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Retry")));
  }
}

TEST_F(OlvekAccountPageTest, SignOutOutcomes) {
  const struct {
    std::optional<int> status;
    const char* message;
  } cases[] = {{std::nullopt, "Signed out of OLVEK on this device."},
               {401, "Signed out of OLVEK on this device."},
               {500, "Signed out of this app. OLVEK could not confirm the server sign-out."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    signIn();
    if (c.status) cloud_.failNext(test::FakeOlvekCloud::kLogoutPath, *c.status);
    open();
    settle(QStringLiteral("Account details"));
    page_->signOut();
    EXPECT_TRUE(page_->isBusy());
    const QStringList shown = settle(QString::fromUtf8(c.message));
    EXPECT_TRUE(shown.contains(QStringLiteral("Sign in to OLVEK")));
    EXPECT_FALSE(page_->isBusy());
    EXPECT_FALSE(guests_->hasSession());
  }
}

TEST_F(OlvekAccountPageTest, ACancelledSignInLeavesThePageAsItWas) {
  open([](QWidget*) -> QCoro::Task<bool> { co_return false; });
  const QStringList before = settle(QStringLiteral("Sign in to OLVEK"));
  EXPECT_TRUE(before.contains(QStringLiteral("Sign in to connect your OLVEK account.")));
  page_->signIn();
  QTest::qWait(20);
  EXPECT_EQ(page_->shownTexts(), before);
}

}  // namespace
