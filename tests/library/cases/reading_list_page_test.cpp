/*
 * Checks the reading list page's two tabs, its item menu, its swipes and its clear button against
 * the list held in the store. Each test hands its items to open(), which saves them, waits for the
 * provider and only then builds the page. A fake clock stands at noon UTC on 15 June 2026, so a
 * read time set by the page can be compared exactly.
 */
#include "varnel/pages/reading_list_page.h"
#include "event_wait.h"
#include "library_page_fixture.h"
#include "varnel/app/reading_list_notifier.h"
#include "varnel/pages/swipe_to_delete.h"
#include "varnel_design/kit/icon_button.h"

#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using varnel::ReadingListItem;
using varnel::pages::ReadingListPage;

class ReadingListPageTest : public test::LibraryPageTest {
 protected:
  ReadingListPageTest() : clock_(foundation::Time::fromUtc({2026, 6, 15, 12, 0, 0, 0})), now_(clock_) {}

  static ReadingListItem item(const char* id, bool read) {
    return {QString::fromUtf8(id),
            QStringLiteral("https://%1.example/").arg(QString::fromUtf8(id)),
            QString::fromUtf8(id),
            foundation::Time::fromUtc({2026, 6, 1, 8, 0, 0, 0}),
            read,
            read ? std::optional(foundation::Time::fromUtc({2026, 6, 2, 8, 0, 0, 0})) : std::nullopt};
  }
  QList<ReadingListItem> stored() { return test::runTask(app_.store->loadReadingList()); }

  ReadingListPage* open(const QList<ReadingListItem>& items) {
    test::runTask(app_.store->saveReadingList(items));
    test::runTask(container_.read(varnel::app::readingListProvider)->ready());
    return push(new ReadingListPage(container_));
  }

  // Returns null when no entry has exactly this text.
  static QAction* action(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }

  // Declared before now_, since members are built in this order and destroyed in reverse: the
  // override starts after its clock exists and ends before the clock goes.
  foundation::FakeClock clock_;
  foundation::ClockOverride now_;
};

TEST_F(ReadingListPageTest, WithEverythingReadItOpensOnNothingLeftToRead) {
  ReadingListPage* page = open({item("a", true), item("b", true)});
  EXPECT_EQ(page->toReadTab()->text(), QStringLiteral("To read"));
  // A tab shows its count only when it has items, hence the bare "To read" beside "Read (2)".
  EXPECT_EQ(page->readTab()->text(), QStringLiteral("Read (2)"));
  EXPECT_EQ(page->currentContent()->objectName(), QStringLiteral("reading-list-all-read"));
  page->readTab()->click();
  EXPECT_EQ(page->rows().size(), 2u);
}

TEST_F(ReadingListPageTest, OpeningAReadItemMovesItsReadTimeToNowAndClosesWithItsAddress) {
  ReadingListPage* page = open({item("a", true)});
  page->readTab()->click();
  QTest::mouseClick(page->rows()[0]->content(), Qt::LeftButton);
  ASSERT_TRUE(pageClosed());
  EXPECT_EQ(result(), QStringLiteral("https://a.example/"));
  // value(0) yields a default item for an empty list, so polling never indexes out of range. The
  // read time moves from 2 June to 15 June.
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored().value(0).readAt == clock_.now(); }, test::kEventWaitMs));
  EXPECT_TRUE(stored()[0].isRead);
}

TEST_F(ReadingListPageTest, MarkAsUnreadClearsTheReadTimeAndMovesTheItemBack) {
  ReadingListPage* page = open({item("a", true), item("b", false)});
  page->readTab()->click();
  QMenu* menu = page->optionsMenu(stored()[0]);
  action(menu, QStringLiteral("Mark as unread"))->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !stored().value(0).isRead; }, test::kEventWaitMs));
  EXPECT_EQ(stored()[0].readAt, std::nullopt);
  EXPECT_EQ(page->toReadTab()->text(), QStringLiteral("To read (2)"));
  EXPECT_EQ(page->readTab()->text(), QStringLiteral("Read"));
  // The page stays on the read tab, which has just lost its only item.
  EXPECT_EQ(page->currentContent()->objectName(), QStringLiteral("reading-list-nothing-read"));
}

TEST_F(ReadingListPageTest, SharingIsToldUnavailableAndClearingStoresAnEmptyList) {
  ReadingListPage* page = open({item("a", false)});
  action(page->optionsMenu(stored()[0]), QStringLiteral("Share link"))->trigger();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return shownMessage(page) == ReadingListPage::kNoSharing; }, test::kEventWaitMs));

  page->clearButton()->click();
  answer(question(QStringLiteral("clear-reading-list-dialog")), true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored().isEmpty(); }, test::kEventWaitMs));
  // Clearing writes an empty list under the key; the key itself stays.
  EXPECT_TRUE(app_.prefs.contains(varnel::storage::LocalStore::kReadingListKey));
  EXPECT_EQ(page->currentContent()->objectName(), QStringLiteral("reading-list-empty"));
}

TEST_F(ReadingListPageTest, OnlyASwipeTowardsTheStartRemoves) {
  ReadingListPage* page = open({item("a", false)});
  // The drag's sign decides: 500 leaves the item stored, -500 removes it.
  drag(page->rows()[0]->content(), 500);
  EXPECT_EQ(stored().size(), 1);
  drag(page->rows()[0]->content(), -500);
  EXPECT_TRUE(QTest::qWaitFor([&] { return stored().isEmpty(); }, test::kEventWaitMs));
}

}  // namespace
