/*
 * Checks when AI requests need the user's consent and what is saved from the answer. A test sets
 * the privacy switches with start, launches the check with ask, then waits until a consent sheet
 * or an answer appears. If a sheet is up, press answers it, and the result lands in answer_ while
 * the settings and the message bar show the side effects. The settings, clock and page stack
 * belong to the fixture, so checks that run one after another in a test see the same stored state.
 */
#include "varnel/browser/widgets/ai_privacy_notice.h"
#include "app_container.h"
#include "event_wait.h"
#include "foundation/async/spawn.h"
#include "foundation/clock.h"
#include "run_task.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/widgets/ai_consent_sheet.h"
#include "varnel/pages/privacy_policy_page.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_platform/fake_url_launcher.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using varnel::PrivacySettings;
using varnel::PrivacySettingsChanges;
using varnel::browser::AiConsentSheet;
using varnel::browser::AiPrivacyNotice;
using varnel::security::AiTransferKind;

// What the test does with the sheet: nothing is for cases where no sheet may appear, and dismiss
// closes it with Escape instead of a button.
enum class Press { nothing, allow, notNow, dismiss };

class AiPrivacyNoticeTest : public ::testing::Test {
 protected:
  AiPrivacyNoticeTest()
      : clock_(foundation::Time::parse(QStringLiteral("2026-11-04T10:00:00.000Z"))), now_(clock_) {
    app_.installOn(container_);
    container_.overrideWith(varnel::platform::urlLauncherProvider, [](foundation::Ref&) {
      return std::static_pointer_cast<varnel::platform::UrlLauncher>(
          std::make_shared<varnel::platform::FakeUrlLauncher>());
    });
    stack_.setRoot(screen_ = new QWidget);
    stack_.resize(800, 640);
    stack_.show();
  }

  std::shared_ptr<varnel::app::PrivacySettingsNotifier> privacy() {
    return container_.read(varnel::app::privacySettingsProvider);
  }
  const PrivacySettings& settings() { return privacy()->state(); }
  // Waits for the settings to be ready before changing them. copyWith keeps the fields that
  // changes leaves out, so two calls in a row add up.
  void start(const PrivacySettingsChanges& changes) {
    test::runTask(privacy()->ready());
    test::runTask(privacy()->update(settings().copyWith(changes)));
  }

  // Starts the check; the answer lands in `answer_` once it is given.
  void ask(AiPrivacyNotice::Request request, QWidget* from = nullptr) {
    answer_.reset();
    // The lambda captures nothing because the closure is gone when this statement ends, while the
    // coroutine may still be waiting for the sheet. Parameters live in the coroutine's own frame,
    // and the two taken by reference point at fixture members.
    [](QWidget* screen, foundation::ProviderContainer& container, AiPrivacyNotice::Request r,
       std::optional<bool>& out) -> QCoro::Task<> {
      out = co_await AiPrivacyNotice::ensure(screen, container, r);
    }(from ? from : screen_, container_, std::move(request), answer_);
  }
  AiConsentSheet* sheet() { return stack_.findChild<AiConsentSheet*>(); }
  // Stops at whichever comes first, so a case that expects no sheet does not run into the time
  // limit. False means that neither came.
  bool waitForSheetOrAnswer() {
    return QTest::qWaitFor([this] { return answer_.has_value() || (sheet() && sheet()->isVisible()); },
                           test::kEventWaitMs);
  }
  void press(Press which) {
    if (which == Press::dismiss) {
      QTest::keyClick(stack_.findChild<varnel::design::BottomSheet*>(), Qt::Key_Escape);
      return;
    }
    const char* key = which == Press::allow ? "ai-consent-allow" : "ai-consent-not-now";
    sheet()->findChild<QAbstractButton*>(QString::fromLatin1(key))->click();
  }
  QString message() {
    auto* bar = stack_.findChild<varnel::design::MessageBar*>();
    // Without a bar the result is a null QString, which compares equal to an empty text.
    return bar ? bar->shownText() : QString();
  }

  test::AppContainer app_;
  foundation::ProviderContainer container_;
  foundation::FakeClock clock_;
  foundation::ClockOverride now_;
  varnel::design::PageStack stack_;
  QWidget* screen_;
  std::optional<bool> answer_;
};

TEST_F(AiPrivacyNoticeTest, EachKindAsksOnlyForTheSwitchItNeedsAndRecordsConsent) {
  const struct {
    const char* name;
    AiTransferKind kind;
    std::optional<QString> file;
    bool enableCloud;
    PrivacySettingsChanges before;
    // No title means that the request must be answered without showing a sheet.
    std::optional<QString> sheetTitle;
    Press press;
    bool answer;
    qint64 version;
  } cases[] = {
      {"chat records consent silently", AiTransferKind::chat, {}, false, {}, {}, Press::nothing, true, 1},
      {"speech records consent silently", AiTransferKind::speech, {}, false, {}, {}, Press::nothing, true, 1},
      {"agent with page context on",
       AiTransferKind::agent,
       {},
       false,
       {.sharePageContext = true},
       {},
       Press::nothing,
       true,
       1},
      {"agent allowed",
       AiTransferKind::agent,
       {},
       false,
       {},
       "Let OLVEK use page context?",
       Press::allow,
       true,
       1},
      {"agent refused",
       AiTransferKind::agent,
       {},
       false,
       {},
       "Let OLVEK use page context?",
       Press::notNow,
       false,
       0},
      {"agent dismissed",
       AiTransferKind::agent,
       {},
       false,
       {},
       "Let OLVEK use page context?",
       Press::dismiss,
       false,
       0},
      {"selected text allowed",
       AiTransferKind::selectedText,
       {},
       false,
       {},
       "Use this text with OLVEK?",
       Press::allow,
       true,
       1},
      {"a named file is asked for even with sharing on",
       AiTransferKind::ocr,
       "report.pdf",
       false,
       {.shareUploadedFiles = true},
       "Use this file with OLVEK?",
       Press::allow,
       true,
       1},
      {"cloud off", AiTransferKind::chat, {}, false, {.cloudAiEnabled = false}, {}, Press::nothing, false, 0},
      {"cloud turned on from the privacy center",
       AiTransferKind::chat,
       {},
       true,
       {.cloudAiEnabled = false},
       {},
       Press::nothing,
       true,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one settings store, so every switch they touch goes back to a known value
    // before the case's own changes are applied on top.
    PrivacySettingsChanges reset{.cloudAiEnabled = true,
                                 .sharePageContext = false,
                                 .shareSelectedText = false,
                                 .shareUploadedFiles = false,
                                 .aiConsentVersion = 0};
    start(reset);
    start(c.before);
    ask({c.kind, c.file, c.enableCloud});
    ASSERT_TRUE(waitForSheetOrAnswer());
    if (c.sheetTitle) {
      ASSERT_NE(sheet(), nullptr);
      EXPECT_EQ(sheet()->findChild<QLabel*>("ai-consent-title")->text(), *c.sheetTitle);
      press(c.press);
    } else {
      EXPECT_EQ(sheet(), nullptr);
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return answer_.has_value(); }, test::kEventWaitMs));
    EXPECT_EQ(*answer_, c.answer);
    EXPECT_EQ(settings().aiConsentVersion, c.version);
    if (c.version == 1) {
      EXPECT_EQ(settings().consentUpdatedAt, QStringLiteral("2026-11-04T10:00:00.000Z"));
    }
    // Only Allow turns on a sharing switch, and only the one for its kind. For "agent allowed"
    // page context goes from false to true; for "selected text allowed" it stays false and the
    // text switch goes on.
    const bool granted = c.press == Press::allow;
    EXPECT_EQ(settings().sharePageContext,
              c.before.sharePageContext.value_or(false) || (granted && c.kind == AiTransferKind::agent));
    EXPECT_EQ(settings().shareSelectedText, granted && c.kind == AiTransferKind::selectedText);
    EXPECT_EQ(settings().cloudAiEnabled, c.before.cloudAiEnabled.value_or(true) || c.enableCloud);
    // An unset optional is not equal to false, so the message is expected only where the case
    // itself turned cloud AI off and the request does not turn it on.
    EXPECT_EQ(message(),
              c.before.cloudAiEnabled == false && !c.enableCloud ? AiPrivacyNotice::kCloudOff : "");
    // The next case starts without this case's sheet or message.
    ASSERT_TRUE(QTest::qWaitFor([this] { return sheet() == nullptr; }, test::kEventWaitMs));
    // Deleted at once, so the next case cannot read an old message. Deleting null does nothing
    // when no bar was shown.
    delete stack_.findChild<varnel::design::MessageBar*>();
  }
}

TEST_F(AiPrivacyNoticeTest, TheFileSheetNamesTheFileInTheLookOfTheAskingScreen) {
  // The theme is set on a screen inside the window and inherited by the one that asks.
  QPalette themed = screen_->palette();
  themed.setColor(QPalette::Highlight, QColor(0x12, 0x34, 0x56));
  screen_->setPalette(themed);
  // Has no palette of its own, so the colour reaches it only by inheritance from screen_.
  auto* asking = new QWidget(screen_);
  start({.shareUploadedFiles = true});
  ask({AiTransferKind::ocr, "report <b>.pdf", false}, asking);
  ASSERT_TRUE(waitForSheetOrAnswer());
  auto* explanation = sheet()->findChild<QLabel*>("ai-consent-explanation");
  EXPECT_EQ(explanation->text(), "report <b>.pdf will be sent to OLVEK to read its text for your request.");
  // The file name contains a tag, which rich text would swallow as markup; plain text shows the
  // name as it is.
  EXPECT_EQ(explanation->textFormat(), Qt::PlainText);
  EXPECT_EQ(sheet()->findChild<QAbstractButton*>("ai-consent-allow")->text(), "Use this file");
  // The sheet hangs off the window, yet draws with the screen's theme, inherited roles included.
  EXPECT_EQ(sheet()->palette().color(QPalette::Highlight), QColor(0x12, 0x34, 0x56));
}

TEST_F(AiPrivacyNoticeTest, ASwitchChangedWhileTheSheetIsOpenMakesAllowingAnswerFalse) {
  start({});
  ask({AiTransferKind::agent, {}, false});
  ASSERT_TRUE(waitForSheetOrAnswer());
  // This switch has nothing to do with the request, yet a change to the settings under an open
  // sheet is enough to void its answer. The change itself must survive, as the last check shows.
  test::runTask(privacy()->update(PrivacySettingsChanges{.recordHistory = false}));
  press(Press::allow);
  ASSERT_TRUE(QTest::qWaitFor([this] { return answer_.has_value(); }, test::kEventWaitMs));
  EXPECT_FALSE(*answer_);
  EXPECT_FALSE(settings().sharePageContext);
  EXPECT_EQ(settings().aiConsentVersion, 0);
  EXPECT_FALSE(settings().recordHistory);
}

TEST_F(AiPrivacyNoticeTest, ARefusedSaveSaysSoAndAnswersFalse) {
  start({});
  // Set after start, whose own save would be refused otherwise.
  app_.prefs.setFailWrites(true);
  ask({AiTransferKind::chat, {}, false});
  ASSERT_TRUE(QTest::qWaitFor([this] { return answer_.has_value(); }, test::kEventWaitMs));
  EXPECT_FALSE(*answer_);
  EXPECT_EQ(message(), AiPrivacyNotice::kSaveFailed);
  // The version stays at 0, so consent that could not be saved does not show up in the current
  // settings either.
  EXPECT_EQ(settings().aiConsentVersion, 0);
}

TEST_F(AiPrivacyNoticeTest, PrivacyDetailsShowThePolicyOverTheSheetWhichWaitsForItsAnswer) {
  start({});
  ask({AiTransferKind::selectedText, {}, false});
  ASSERT_TRUE(waitForSheetOrAnswer());
  sheet()->findChild<QAbstractButton*>("ai-consent-details")->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return stack_.depth() == 1; }, test::kEventWaitMs));
  EXPECT_NE(qobject_cast<varnel::pages::PrivacyPolicyPage*>(stack_.top()), nullptr);
  // The sheet is hidden, not closed: it still exists under the policy page and is shown again
  // after back, with the request unanswered.
  EXPECT_FALSE(stack_.findChild<varnel::design::BottomSheet*>()->isVisible());
  stack_.back();
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return stack_.findChild<varnel::design::BottomSheet*>()->isVisible(); }, test::kEventWaitMs));
  EXPECT_FALSE(answer_.has_value());
  press(Press::allow);
  ASSERT_TRUE(QTest::qWaitFor([this] { return answer_.has_value(); }, test::kEventWaitMs));
  EXPECT_TRUE(*answer_);
  EXPECT_TRUE(settings().shareSelectedText);
}

TEST_F(AiPrivacyNoticeTest, AcknowledgingRecordsConsentOnce) {
  start({});
  test::runTask(AiPrivacyNotice::acknowledge(container_));
  EXPECT_EQ(settings().aiConsentVersion, 1);
  EXPECT_EQ(settings().consentUpdatedAt, QStringLiteral("2026-11-04T10:00:00.000Z"));
  const int writes = app_.prefs.writeCount();
  // An hour later a second recording would carry 11:00, so the unchanged time and write count both
  // show that acknowledge left a consent already given alone.
  clock_.advance(std::chrono::hours(1));
  test::runTask(AiPrivacyNotice::acknowledge(container_));
  EXPECT_EQ(app_.prefs.writeCount(), writes);
  EXPECT_EQ(settings().consentUpdatedAt, QStringLiteral("2026-11-04T10:00:00.000Z"));
}

}  // namespace
