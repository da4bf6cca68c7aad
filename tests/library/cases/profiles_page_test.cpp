/*
 * Drives the profile list through drags, clicks and its add dialog, then compares the rows on
 * screen with what the store returns. open() waits for the profile provider before it builds the
 * page, so profiles a test needs must be saved before that call. Changes reach the store through
 * the event loop, so the tests poll stored() after a successful action.
 */
#include "varnel/pages/profiles_page.h"
#include "event_wait.h"
#include "library_page_fixture.h"
#include "varnel/app/profile_notifier.h"
#include "varnel/pages/add_profile_dialog.h"
#include "varnel/pages/swipe_to_delete.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using varnel::BrowserProfile;
using varnel::pages::AddProfileDialog;
using varnel::pages::ProfilePage;

class ProfilesPageTest : public test::LibraryPageTest {
 protected:
  ProfilePage* open() {
    test::runTask(container_.read(varnel::app::profileProvider)->ready());
    return push(new ProfilePage(container_));
  }
  QList<BrowserProfile> stored() { return test::runTask(app_.store->loadProfiles()); }
  static QStringList names(ProfilePage* page) {
    QStringList names;
    for (auto* row : page->rows())
      names.append(row->findChild<QLabel*>(QStringLiteral("profile-name"))->text());
    return names;
  }
  // The mark is found by object name, so a row counts as chosen when that widget exists below it.
  static bool chosen(varnel::pages::SwipeToDelete* row) {
    return row->findChild<QWidget*>(QStringLiteral("profile-chosen")) != nullptr;
  }
};

TEST_F(ProfilesPageTest, TheOnlyProfileIsChosenAndCannotBeDeleted) {
  ProfilePage* page = open();
  ASSERT_EQ(names(page), QStringList{"Personal"});
  EXPECT_TRUE(chosen(page->rows()[0]));
  drag(page->rows()[0]->content(), -500);
  EXPECT_EQ(shownMessage(page), ProfilePage::kLastRefused);
  // A refused drag must put the row back, not leave it part open.
  EXPECT_EQ(page->rows()[0]->offset(), 0);
}

TEST_F(ProfilesPageTest, TheChosenProfileIsRefusedUntilAnotherIsChosen) {
  test::runTask(app_.store->saveProfiles({{"default", "Personal", false}, {"work", "Work", true}}));
  ProfilePage* page = open();
  drag(page->rows()[0]->content(), -500);
  EXPECT_EQ(shownMessage(page), ProfilePage::kActiveRefused);
  EXPECT_EQ(stored().size(), 2);
  // Choosing Work lifts the refusal: the same drag on Personal now deletes it.
  QTest::mouseClick(page->rows()[1]->content(), Qt::LeftButton);
  ASSERT_TRUE(chosen(page->rows()[1]));
  drag(page->rows()[0]->content(), -500);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored().size() == 1; }, test::kEventWaitMs));
  EXPECT_EQ(stored()[0].profileId, QStringLiteral("work"));
  EXPECT_EQ(names(page), QStringList{"Work"});
}

TEST_F(ProfilesPageTest, AddNeedsANameButTakesSpacesAsTyped) {
  ProfilePage* page = open();
  page->showAddProfileDialog();
  auto* dialog = page->findChild<AddProfileDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->accept();
  EXPECT_TRUE(dialog->isVisible());
  // Only an empty name is refused. Two spaces pass and are stored untrimmed.
  dialog->nameField()->setText(QStringLiteral("  "));
  dialog->privateBox()->setChecked(true);
  dialog->accept();
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored().size() == 2; }, test::kEventWaitMs));
  EXPECT_EQ(stored()[1].name, QStringLiteral("  "));
  EXPECT_TRUE(stored()[1].isPrivate);
  EXPECT_EQ(names(page).size(), 2);
}

}  // namespace
