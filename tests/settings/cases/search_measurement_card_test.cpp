/*
 * Exercises the search measurement card inside a real settings page: the share switch, the delete
 * button, the question both can raise, and the setting that ends up stored. Each test first
 * overrides the measurement settings in the container and then opens the privacy category, so the
 * page is built over the values under test. Widgets are looked up afresh through the card on each
 * use instead of being held across a change of state. Effects arrive through the event loop, so
 * the checks poll for them up to a shared time limit.
 */
#include "varnel/pages/settings/search_measurement_card.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "run_task.h"
#include "settings_fixture.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/services/search_measurement_provider.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

using varnel::pages::SearchMeasurementCard;

class SearchMeasurementCardTest : public test::SettingsFixture {
 protected:
  // The values go to two places: the provider override, which the page reads, and settings_, from
  // which a test derives the preference key of a pending erasure. Call it before openAt.
  void measureWith(varnel::services::SearchMeasurementSettings settings) {
    settings_ = settings;
    container_.overrideWith(varnel::services::searchMeasurementSettingsProvider,
                            [settings](foundation::Ref&) { return settings; });
  }
  // Shares its last three values with the test that has no service, so the address is the only
  // difference between the two setups.
  void measureAtServer() {
    measureWith({server_.url().toString(QUrl::StripTrailingSlash), QStringLiteral("linux"),
                 QStringLiteral("release"), QStringLiteral("1.0.6+7")});
  }

  SearchMeasurementCard* card(varnel::pages::SettingsPage& page) const {
    return page.findChild<SearchMeasurementCard*>();
  }
  // Goes through card() without a null check, so wait for the card or assert that it exists before
  // calling this.
  QAbstractButton* shareSwitch(varnel::pages::SettingsPage& page) const {
    return card(page)->findChild<QAbstractButton*>(QStringLiteral("settings-switch-search-measurement"));
  }
  QAbstractButton* deleteButton(varnel::pages::SettingsPage& page) const {
    return card(page)->findChild<QAbstractButton*>(QStringLiteral("settings-measurement-delete"));
  }
  // A missing status row gives an empty string, which lets a wait loop poll this before the row
  // has been built.
  QString statusTitle(varnel::pages::SettingsPage& page) const {
    QWidget* row = card(page)->findChild<QWidget*>(QStringLiteral("settings-measurement-status"));
    return row ? row->findChild<QLabel*>(QStringLiteral("settings-row-title"))->text() : QString();
  }
  // The question appears some time after the click that raises it, hence the wait for it to be
  // visible. A failed assertion here returns from this helper only; the calling test goes on.
  void answer(varnel::pages::SettingsPage& page, bool yes) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return card(page)->question() && card(page)->question()->isVisible(); },
                                test::kEventWaitMs));
    (yes ? card(page)->question()->confirmButton() : card(page)->question()->cancelButton())->click();
  }
  // Reads the notifier after its stored value has loaded, not the switch, so a test can compare
  // what is saved with what is shown.
  bool sharing() {
    auto privacy = container_.read(varnel::app::privacySettingsProvider);
    test::runTask(privacy->ready());
    return privacy->state().searchMeasurementEnabled;
  }
  // Changes the setting behind the card's back: no click and no question. The other privacy fields
  // are left out of the change.
  void setSharing(bool on) {
    test::runTask(container_.read(varnel::app::privacySettingsProvider)
                      ->update(varnel::PrivacySettingsChanges{.searchMeasurementEnabled = on}));
  }

  test::FakeHttpServer server_;
  varnel::services::SearchMeasurementSettings settings_;
};

TEST_F(SearchMeasurementCardTest, WithoutAServiceTheSwitchIsOffAndSaysWhy) {
  measureWith({QString(), QStringLiteral("linux"), QStringLiteral("release"), QStringLiteral("1.0.6+7")});
  auto page = openAt(QStringLiteral("privacy"));
  ASSERT_NE(card(*page), nullptr);
  EXPECT_FALSE(shareSwitch(*page)->isEnabled());
  // The explanation is looked for by its text among the card's labels, so its place in the card
  // may change freely.
  const auto labels = card(*page)->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
    return label->text() == QStringLiteral("The measurement service is not configured in this build.");
  }));
  EXPECT_EQ(deleteButton(*page), nullptr);
  EXPECT_EQ(card(*page)->findChild<QWidget*>(QStringLiteral("settings-measurement-status")), nullptr);
}

TEST_F(SearchMeasurementCardTest, SwitchingOnAsksFirstAndSwitchingOffDoesNot) {
  measureAtServer();
  auto page = openAt(QStringLiteral("privacy"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return card(*page) && shareSwitch(*page)->isEnabled(); }, test::kEventWaitMs));
  EXPECT_EQ(statusTitle(*page), QStringLiteral("Off"));

  // First round: the question is declined. The switch must come back to unchecked and nothing may
  // be stored.
  shareSwitch(*page)->click();
  answer(*page, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shareSwitch(*page)->isChecked(); }, test::kEventWaitMs));
  EXPECT_FALSE(sharing());

  shareSwitch(*page)->click();
  answer(*page, true);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return sharing() && shareSwitch(*page)->isChecked(); }, test::kEventWaitMs));

  // Switching off stores the change with no answer given. A question object left over from the
  // earlier rounds is fine as long as it is hidden.
  shareSwitch(*page)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sharing(); }, test::kEventWaitMs));
  EXPECT_FALSE(card(*page)->question() && card(*page)->question()->isVisible());
}

TEST_F(SearchMeasurementCardTest, APendingErasureLocksTheSwitchButKeepsDelete) {
  measureAtServer();
  // The erasure mark is a preference named after the queue key with "_erase" added. It is written
  // before the page opens, so the card finds it on its first load.
  test::runTask(app_.prefs.setBool(settings_.queueKey() + QStringLiteral("_erase"), true));
  auto page = openAt(QStringLiteral("privacy"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return card(*page) && statusTitle(*page) == QStringLiteral("Deletion pending · Sharing paused");
      },
      test::kEventWaitMs));
  EXPECT_FALSE(shareSwitch(*page)->isEnabled());
  EXPECT_TRUE(deleteButton(*page)->isEnabled());
}

TEST_F(SearchMeasurementCardTest, DeletingTurnsSharingOffEvenWhenTheErasureIsNotConfirmed) {
  measureAtServer();
  // Sharing starts out on, so the final check proves that deleting switched it off and does not
  // just see a default.
  setSharing(true);
  // No regular tab is open, so the service may not reach the server: the erasure stays unconfirmed.
  auto page = openAt(QStringLiteral("privacy"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return card(*page) && deleteButton(*page); }, test::kEventWaitMs));
  deleteButton(*page)->click();
  answer(*page, true);
  ASSERT_TRUE(noticed(*page, SearchMeasurementCard::kNotConfirmed));
  EXPECT_FALSE(sharing());
}

TEST_F(SearchMeasurementCardTest, AConfirmedErasureSaysSo) {
  measureAtServer();
  // An open regular tab is what sets this test apart from the unconfirmed erasure above.
  test::runTask(app_.tabs->createTab());
  auto page = openAt(QStringLiteral("privacy"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return card(*page) && deleteButton(*page); }, test::kEventWaitMs));
  deleteButton(*page)->click();
  answer(*page, false);
  // There is no event to wait for when nothing should happen, so the event loop runs for 50 ms to
  // give an unwanted message time to show.
  QTest::qWait(50);
  EXPECT_TRUE(page->messages()->shownText().isEmpty());

  // Declining must not use up the button: a second click asks again, and this time the erasure
  // goes through.
  deleteButton(*page)->click();
  answer(*page, true);
  ASSERT_TRUE(noticed(*page, SearchMeasurementCard::kDeleted));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return statusTitle(*page) == QStringLiteral("Shared measurement data deleted"); },
                      test::kEventWaitMs));
}

}  // namespace
