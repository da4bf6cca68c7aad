/*
 * Runs the sign-in dialog against a fake cloud and fake web-view hosts, with the test acting as
 * the page. A normal pass waits for the authorize page, gets a code for the state and challenge in
 * its URL, and sends the callback back as a blocked navigation; the dialog exchanges the code and
 * the guest manager holds the session. The other tests disturb this path at one point, such as a
 * wrong state, a load error, an early close or a missing view host.
 */
#include "varnel/browser/widgets/olvek_login_dialog.h"
#include "event_wait.h"
#include "fake_olvek_cloud.h"
#include "fake_webview_hosts.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "foundation/url.h"
#include "held_store.h"
#include "run_task.h"
#include "varnel/browser/widgets/olvek_sign_in_frame.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QAbstractButton>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varnel::browser::OlvekLoginDialog;

// The event a view sends when it did not follow a URL. The callback uses a custom scheme, and this
// is how the dialog gets to see it.
engine::EncodableValue navigationBlocked(const QString& url) {
  return engine::EncodableMap{{engine::EncodableValue("kind"), engine::EncodableValue("navigationBlocked")},
                              {engine::EncodableValue("url"), engine::EncodableValue(url)}};
}

// The sign-in dialog against fake web-view hosts and the fake Olvek cloud: the test plays the view,
// sending its loads, redirects and errors itself.
class OlvekLoginDialogTest : public ::testing::Test {
 protected:
  OlvekLoginDialogTest() {
    guests_ = std::make_shared<varnel::services::GuestManager>(
        varnel::services::GuestManagerOptions{held_.source(), secure_, {}, {}});
    // The manager is initialised before a dialog is given it, so each test starts from a ready
    // manager over empty stores.
    test::runTask(guests_->init());
  }
  ~OlvekLoginDialogTest() override {
    // The dialog goes first, while the manager, registry and hosts it uses still exist. The
    // pointer is null if the dialog is already gone, and deleting null does nothing.
    delete dialog_.data();
    guests_->dispose();
  }

  void open(varnel::browser::SignInEnvironment environment) {
    dialog_ = new OlvekLoginDialog(guests_, environment);
    dialog_->resize(480, 600);
    dialog_->show();
    QObject::connect(dialog_, &OlvekLoginDialog::finished, [this](bool signedIn) { finished_ = signedIn; });
  }
  // Opens the dialog and waits for its view to load the authorize page; the view's id.
  std::int64_t openReady() {
    open({hosts_.appMessenger(), &views_});
    return waitForView(1);
  }
  // The count is the total of views created so far, not the number of new ones: the first attempt
  // waits for 1 and a retry for 2. It must be at least 1, since the newest view is read
  // afterwards.
  std::int64_t waitForView(std::size_t count) {
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // The order matters: the size check guards back(). A loaded URL is required too, because
          // the state and challenge are later read from it.
          return hosts_.created.size() >= count && dialog_->isViewReady() &&
                 !hosts_.loadedUrls(hosts_.created.back()).empty();
        },
        test::kEventWaitMs));
    return hosts_.created.back();
  }
  // Works only after the view has loaded a URL, so call it with an id from waitForView().
  QUrlQuery authorizeQuery(std::int64_t view) const {
    return QUrlQuery(QUrl(hosts_.loadedUrls(view).back()));
  }

  // A code the fake cloud issued for this attempt's challenge, as its sign-in form would get it.
  QString issueCode(std::int64_t view) {
    const QUrlQuery query = authorizeQuery(view);
    QUrl approve = cloud_.origin().resolved(QUrl(QString::fromLatin1(test::FakeOlvekCloud::kApprovePath)));
    QUrlQuery form;
    // State and challenge are copied from the dialog's own authorize URL, which ties the code to
    // this attempt.
    form.addQueryItem("state", query.queryItemValue("state", QUrl::FullyDecoded));
    form.addQueryItem("code_challenge", query.queryItemValue("code_challenge", QUrl::FullyDecoded));
    approve.setQuery(form);
    QNetworkRequest request(approve);
    // The redirect leads to the callback's custom scheme, which a network request cannot fetch.
    // Manual policy leaves the Location header to be read instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network_.get(request));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, test::kEventWaitMs));
    const QUrl callback(QString::fromUtf8(reply->rawHeader("Location")));
    return QUrlQuery(callback).queryItemValue("code", QUrl::FullyDecoded);
  }
  // Both values are encoded, so that characters such as & or = in them cannot split the query.
  QString callbackUrl(const QString& code, const QString& state) const {
    return QStringLiteral("olvek-browser://oauth/callback?code=%1&state=%2")
        .arg(foundation::encodeQueryComponent(code), foundation::encodeQueryComponent(state));
  }
  // Each call asks the cloud for another code. A test that needs the same callback twice must keep
  // the string.
  QString validCallback(std::int64_t view) {
    return callbackUrl(issueCode(view), authorizeQuery(view).queryItemValue("state", QUrl::FullyDecoded));
  }
  int tokenRequests() const {
    return static_cast<int>(cloud_.requestsTo(test::FakeOlvekCloud::kTokenPath).size());
  }

  test::FakeOlvekCloud cloud_;
  // Needs cloud_ to exist first and points the services at it for the whole life of the fixture.
  // Likewise prefs_ comes before held_, and views_ before hosts_, because the later member refers
  // to the earlier one.
  varnel::services::OlvekCloudOriginOverride origin_{cloud_.origin()};
  foundation::MemoryPreferenceStore prefs_;
  test::HeldStore held_{&prefs_};
  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
  std::shared_ptr<varnel::services::GuestManager> guests_;
  engine::ViewRegistry views_;
  test::FakeWebviewHosts hosts_{views_};
  QNetworkAccessManager network_;
  QPointer<OlvekLoginDialog> dialog_;
  // Empty means the dialog has not reported an end; false means closed without a session, true
  // means signed in.
  std::optional<bool> finished_;
};

TEST_F(OlvekLoginDialogTest, EachAttemptGetsAPrivateProfileNamedAfterItsStateLettersAndDigitsOnly) {
  // The "-" and "_" are dropped from "aB3-_x9", leaving "aB3x9" behind the prefix.
  EXPECT_EQ(OlvekLoginDialog::profileNameFor("aB3-_x9"), "VarnelAuth_aB3x9");
}

TEST_F(OlvekLoginDialogTest, TheCaughtRedirectIsExchangedAndTheSessionSaved) {
  const std::int64_t view = openReady();
  EXPECT_EQ(hosts_.methods(view, "setPopupWindowPolicy").size(), 1u);
  hosts_.send(view, "browserEvent", navigationBlocked(validCallback(view)));
  ASSERT_TRUE(QTest::qWaitFor([this] { return finished_.has_value(); }, test::kEventWaitMs));
  EXPECT_TRUE(*finished_);
  EXPECT_TRUE(guests_->hasSession());
  EXPECT_EQ(tokenRequests(), 1);
}

TEST_F(OlvekLoginDialogTest, ClosingDuringTheExchangeSavesNothing) {
  // A token answer held back until the dialog is closed while it is on its way.
  test::FakeReply slow = test::FakeReply::json(R"({"access_token":"slow-access-token","expires_in":3600})");
  slow.gate = std::make_shared<test::FakeReplyGate>();
  // The route is replaced before the dialog opens, so the exchange is sure to meet the held
  // answer.
  cloud_.server().route("POST", test::FakeOlvekCloud::kTokenPath, slow);
  const std::int64_t view = openReady();
  hosts_.send(view, "browserEvent", navigationBlocked(validCallback(view)));
  // The dialog counts as finishing as soon as the redirect is delivered, before the token request
  // has been answered.
  ASSERT_TRUE(dialog_->isFinishing());
  dialog_->end();
  // The request must have reached the cloud before the gate opens, otherwise the test would not
  // cover an answer arriving after the close.
  ASSERT_TRUE(QTest::qWaitFor([this] { return tokenRequests() == 1; }, test::kEventWaitMs));
  slow.gate->open();
  // Nothing is expected to happen, so there is no condition to wait for; this gives a late answer
  // time to do harm before the checks. Ending the dialog this way also sends no finished signal.
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_FALSE(guests_->hasSession());
  EXPECT_FALSE(finished_.has_value());
  // The view of the ended attempt is gone.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return std::ranges::count(hosts_.disposed, view) == 1; }, test::kEventWaitMs));
}

TEST_F(OlvekLoginDialogTest, OnlyTheFirstRedirectIsExchangedAndALateLoadErrorChangesNothing) {
  const std::int64_t view = openReady();
  const QString callback = validCallback(view);
  hosts_.send(view, "browserEvent", navigationBlocked(callback));
  // The same callback again, while the first is still being exchanged. One token request at the
  // end shows that it was dropped.
  hosts_.send(view, "browserEvent", navigationBlocked(callback));
  // Before a redirect this event would show the load error; once the exchange has begun it must
  // not replace a sign-in that is under way.
  hosts_.send(view, "onLoadError", engine::EncodableValue(2));
  EXPECT_FALSE(dialog_->error().has_value());
  ASSERT_TRUE(QTest::qWaitFor([this] { return finished_.has_value(); }, test::kEventWaitMs));
  EXPECT_TRUE(*finished_);
  EXPECT_EQ(tokenRequests(), 1);
}

TEST_F(OlvekLoginDialogTest, AWrongStateShowsTheGenericErrorAndTryAgainStartsAFreshAttempt) {
  const std::int64_t first = openReady();
  // Copied now, because the retry gives the dialog a new state.
  const QString state = *dialog_->pkceState();
  // The code is genuine and only the state is wrong, so the refusal can come only from the state
  // check. No token request may be sent.
  hosts_.send(first, "browserEvent", navigationBlocked(callbackUrl(issueCode(first), "not-the-state")));
  EXPECT_EQ(dialog_->error(), OlvekLoginDialog::kVerifyFailed);
  EXPECT_EQ(tokenRequests(), 0);
  EXPECT_EQ(dialog_->findChild<QLabel*>("olvek-sign-in-error-message")->text(),
            OlvekLoginDialog::kVerifyFailed);

  dialog_->findChild<QAbstractButton*>("olvek-sign-in-retry")->click();
  const std::int64_t second = waitForView(2);
  EXPECT_NE(second, first);
  EXPECT_NE(*dialog_->pkceState(), state);
  // The first view is disposed exactly once, so the failed attempt leaves no view behind and is
  // not released twice.
  EXPECT_EQ(std::ranges::count(hosts_.disposed, first), 1);
  EXPECT_FALSE(dialog_->error().has_value());
  hosts_.send(second, "browserEvent", navigationBlocked(validCallback(second)));
  ASSERT_TRUE(QTest::qWaitFor([this] { return finished_.has_value(); }, test::kEventWaitMs));
  EXPECT_TRUE(guests_->hasSession());
}

TEST_F(OlvekLoginDialogTest, EventsThatAreNotTheCallbackOrComeTooLateAreIgnored) {
  const std::int64_t view = openReady();
  // Same event kind and path as the callback, but another scheme and host, so it must not start an
  // exchange. The next event is of another kind and carries no url.
  hosts_.send(view, "browserEvent", navigationBlocked("https://example.com/oauth/callback?code=x"));
  hosts_.send(view, "browserEvent",
              engine::EncodableMap{{engine::EncodableValue("kind"), engine::EncodableValue("download")}});
  EXPECT_FALSE(dialog_->isFinishing());
  EXPECT_FALSE(dialog_->error().has_value());
  EXPECT_EQ(tokenRequests(), 0);
}

TEST_F(OlvekLoginDialogTest, ALoadErrorBeforeTheRedirectAndAnIdentityErrorPageEachShowTheirSentence) {
  const std::int64_t view = openReady();
  hosts_.send(view, "onLoadError", engine::EncodableValue(2));
  EXPECT_EQ(dialog_->error(), OlvekLoginDialog::kLoadFailed);
  EXPECT_FALSE(dialog_->isLoading());

  dialog_->findChild<QAbstractButton*>("olvek-sign-in-retry")->click();
  const std::int64_t second = waitForView(2);
  // Set before the loading event, since the dialog asks the page about itself in response to it. A
  // JSON answer at the token address, instead of a page, is what leads to the identity error.
  hosts_.replies["executeScript"] = engine::EncodableValue(QStringLiteral(
      R"({"url":"https://127.0.0.1/v1/identity/oauth/token","contentType":"application/json"})"));
  hosts_.send(second, "loadingStateChanged", engine::EncodableValue(2));
  ASSERT_TRUE(QTest::qWaitFor([this] { return dialog_->error().has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(*dialog_->error(), "OLVEK could not continue this sign-in. Start a new sign-in attempt.");
}

TEST_F(OlvekLoginDialogTest, WithoutAViewHostSignInCannotStart) {
  // The environment has neither messenger nor view registry, so the attempt fails before a view
  // can load.
  open({});
  ASSERT_TRUE(QTest::qWaitFor([this] { return dialog_->error().has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(*dialog_->error(), OlvekLoginDialog::kStartFailed);
}

// The sign-in form takes the account password: a cloud on this machine whose port another user's
// program holds is not loaded at all.
TEST_F(OlvekLoginDialogTest, ALocalCloudPortHeldByAnotherUserIsNotOpened) {
  // Takes over from the fixture's override within this test. The callback answers false for
  // whatever port it is given, as if someone else held it.
  const varnel::services::OlvekCloudOriginOverride heldByOther(cloud_.origin(),
                                                               [](quint16) { return false; });
  open({hosts_.appMessenger(), &views_});
  ASSERT_TRUE(QTest::qWaitFor([this] { return dialog_->error().has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(*dialog_->error(), OlvekLoginDialog::kUntrustedCloud);
  // No view and no request at all: the port check has to come before anything is loaded, not
  // after.
  EXPECT_TRUE(hosts_.created.empty());
  EXPECT_TRUE(cloud_.requests().isEmpty());
}

TEST_F(OlvekLoginDialogTest, TheCloseButtonAnswersFalseAndASmallFrameTurnsCompact) {
  open({hosts_.appMessenger(), &views_});
  dialog_->findChild<QAbstractButton*>("olvek-sign-in-close")->click();
  // The answer is there right after the click, without an event-loop turn. It is false rather than
  // empty, which sets it apart from a dialog that never reported.
  EXPECT_EQ(finished_, false);
  EXPECT_FALSE(dialog_->frame()->isCompact());
  EXPECT_TRUE(dialog_->findChild<QWidget*>("olvek-sign-in-footer")->isVisible());
  // Only the height changes, from 600 to 359, so it is the height that turns the frame compact and
  // hides the footer and subtitle.
  dialog_->resize(480, 359);
  EXPECT_TRUE(dialog_->frame()->isCompact());
  EXPECT_FALSE(dialog_->findChild<QWidget*>("olvek-sign-in-footer")->isVisible());
  EXPECT_FALSE(dialog_->findChild<QWidget*>("olvek-sign-in-subtitle")->isVisible());
}

}  // namespace
