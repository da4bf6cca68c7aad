/*
 * Runs the account part of the settings page against a fake Olvek cloud, from a signed-in session
 * to the texts a user would see. The fixture gives the page a guest manager that talks to the
 * fake, so an answer scripted on the cloud comes back through the profile request into the header
 * or the account page. A test signs in and scripts its failures before it opens settings, then
 * polls the widgets until the result arrives.
 */
#include "varnel/pages/settings/account_section.h"
#include "event_wait.h"
#include "fake_olvek_cloud.h"
#include "run_task.h"
#include "settings_fixture.h"
#include "varnel/pages/library_page_entries.h"
#include "varnel/pages/olvek_account_page.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel_design/kit/page_stack.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

using varnel::pages::AccountSection;

// The "You and VARNEL" category over a fake Olvek cloud, inside the page stack the browser gives it.
class OlvekAccountSettingsTest : public test::SettingsFixture {
 protected:
  // The lambda reads guests_ when the provider is built, so the page works with the very manager
  // that signIn() logs in.
  OlvekAccountSettingsTest() {
    container_.overrideWith(varnel::services::guestManagerProvider,
                            [this](foundation::Ref&) { return guests_; });
  }

  void signIn() {
    const auto [access, refresh] = cloud_.issueSession();
    test::runTask(guests_->onLoginSuccess(access, std::nullopt, refresh));
  }

  // The page becomes the root of stack_, which counts as depth 0, so a page opened from it shows
  // as depth 1. Requests to open an internal page land in opened_ instead of a browser.
  varnel::pages::SettingsPage* openSettings() {
    auto* page = new varnel::pages::SettingsPage(
        container_, varnel::browser::SiteDataCommands{},
        [this](varnel::browser::InternalPage page) { opened_.push_back(page); }, {},
        varnel::pages::privacyCenterLinks(container_, {}));
    stack_.setRoot(page);
    stack_.resize(1200, 900);
    stack_.show();
    return page;
  }

  // Gives an empty list while the header does not exist yet, so a wait can poll it from the start.
  QStringList headerTexts(const QWidget& page) {
    QStringList texts;
    if (auto* header = page.findChild<QWidget*>(QStringLiteral("settings-account-header"))) {
      for (QLabel* label : header->findChildren<QLabel*>()) texts.append(label->text());
    }
    return texts;
  }

  test::FakeOlvekCloud cloud_;
  // Members are built in declaration order: the origin needs a running cloud_, and the override is
  // in place before guests_ is made.
  varnel::services::OlvekCloudOriginOverride origin_{cloud_.origin()};
  std::shared_ptr<varnel::services::GuestManager> guests_ = std::make_shared<varnel::services::GuestManager>(
      varnel::services::GuestManagerOptions{app_.held.source(), storage_, {}, {}});
  varnel::design::PageStack stack_;
  std::vector<varnel::browser::InternalPage> opened_;
};

TEST_F(OlvekAccountSettingsTest, ManageOpensTheOlvekAccountPageWithThePlanAndSignOut) {
  cloud_.setProfileAnswer(R"({"email":"a@example.org","plan":"pro"})");
  signIn();
  auto* settings = openSettings();
  auto* manage = settings->findChild<QAbstractButton*>(QStringLiteral("settings-account-button"));
  ASSERT_NE(manage, nullptr);
  EXPECT_EQ(manage->text(), QStringLiteral("Manage Olvek account"));
  manage->click();

  ASSERT_TRUE(QTest::qWaitFor([&] { return stack_.depth() == 1; }, test::kEventWaitMs));
  auto* account = qobject_cast<varnel::pages::OlvekAccountPage*>(stack_.top());
  ASSERT_NE(account, nullptr) << "the local profiles page is the menu's, not this button's";
  ASSERT_TRUE(QTest::qWaitFor([&] { return account->shownTexts().contains(QStringLiteral("pro")); },
                              test::kEventWaitMs));
  EXPECT_TRUE(account->shownTexts().contains(QStringLiteral("Sign out of OLVEK")));
  // An empty opened_ shows that the button pushed onto the stack rather than asking the browser
  // for an internal page.
  EXPECT_TRUE(opened_.empty());
}

TEST_F(OlvekAccountSettingsTest, ARejectedTokenIsRenewedOnceAndTheHeaderShowsTheAccount) {
  cloud_.setProfileAnswer(R"({"email":"a@example.org","plan":"pro","full_name":"Asha"})");
  signIn();
  // One 401 hits the first profile request; the token is then renewed and the request repeated,
  // which gives one refresh and two profile requests below.
  cloud_.failNext(test::FakeOlvekCloud::kProfilePath, 401);
  auto* settings = openSettings();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return headerTexts(*settings).contains(QStringLiteral("a@example.org")); }, test::kEventWaitMs));
  EXPECT_TRUE(headerTexts(*settings).contains(QStringLiteral("pro")));
  EXPECT_EQ(settings->findChild<QWidget*>(QStringLiteral("settings-account-error")), nullptr);
  EXPECT_EQ(cloud_.refreshCount(), 1);
  EXPECT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kProfilePath).size(), 2);
}

TEST_F(OlvekAccountSettingsTest, ARenewedTokenRejectedTooEndsTheSession) {
  signIn();
  // The two 401s cover the first request and its repeat after the renewal, so the fresh token is
  // refused as well.
  cloud_.failNext(test::FakeOlvekCloud::kProfilePath, 401, 2);
  auto* settings = openSettings();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return headerTexts(*settings).contains(QStringLiteral("Browsing as a guest")); },
                      test::kEventWaitMs));
  EXPECT_FALSE(guests_->hasSession());
}

}  // namespace
