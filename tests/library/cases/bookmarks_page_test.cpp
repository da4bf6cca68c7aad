#include "varnel/pages/bookmarks_page.h"
#include "library_page_fixture.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/browser/widgets/page_kit/page_row.h"
#include "varnel/browser/widgets/page_kit/varnel_search_field.h"
#include "varnel/pages/add_bookmark_dialog.h"
#include "varnel/pages/swipe_to_delete.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using varnel::Bookmark;
using varnel::pages::AddBookmarkDialog;
using varnel::pages::BookmarksPage;

class BookmarksPageTest : public test::LibraryPageTest {
 protected:
  void store(const QList<Bookmark>& bookmarks) { test::runTask(app_.store->saveBookmarks(bookmarks)); }
  std::shared_ptr<varnel::app::BookmarkNotifier> notifier() {
    return container_.read(varnel::app::bookmarkProvider);
  }
  QList<Bookmark> stored() { return test::runTask(app_.store->loadBookmarks()); }

  BookmarksPage* open() {
    test::runTask(notifier()->ready());
    return push(new BookmarksPage(container_));
  }

  static QStringList visibleTitles(BookmarksPage* page) {
    QStringList titles;
    for (auto* row : page->rows()) {
      if (!row->isHidden()) titles.append(static_cast<varnel::browser::PageRow*>(row->content())->title());
    }
    return titles;
  }

  static Bookmark bookmark(const char* id, const char* url, const char* title) {
    return {QString::fromUtf8(id), QString::fromUtf8(url), QString::fromUtf8(title), std::nullopt,
            foundation::Time::fromUtc({2026, 1, 2, 3, 4, 5, 0})};
  }
};

TEST_F(BookmarksPageTest, EmptyListHidesTheSearchAndSpacesOnlyQueryListsAll) {
  BookmarksPage* page = open();
  EXPECT_FALSE(page->searchField()->isVisible());
  EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("bookmarks-empty"))->isVisible());

  test::runTask(notifier()->addBookmark(bookmark("1", "https://cooking.example/pasta", "Pasta")));
  test::runTask(notifier()->addBookmark(bookmark("2", "https://news.example/", "<b>News</b>")));
  EXPECT_TRUE(page->searchField()->isVisible());
  page->searchField()->field()->setText(QStringLiteral("   "));
  EXPECT_EQ(visibleTitles(page), (QStringList{"Pasta", "<b>News</b>"}));
  page->searchField()->field()->setText(QStringLiteral("COOKING"));
  EXPECT_EQ(visibleTitles(page), QStringList{"Pasta"});
  page->searchField()->field()->setText(QStringLiteral("nothing"));
  EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("bookmarks-no-matches"))->isVisible());
}

TEST_F(BookmarksPageTest, TappingARowClosesThePageWithItsAddress) {
  store({bookmark("1", "https://a.example/page?x=1", "A")});
  BookmarksPage* page = open();
  QTest::mouseClick(page->rows()[0]->content(), Qt::LeftButton);
  ASSERT_TRUE(pageClosed());
  EXPECT_EQ(result(), QStringLiteral("https://a.example/page?x=1"));
}

TEST_F(BookmarksPageTest, OnlyASwipeTowardsTheStartDeletes) {
  store({bookmark("1", "https://a.example/", "A"), bookmark("2", "https://b.example/", "B")});
  BookmarksPage* page = open();
  drag(page->rows()[0]->content(), 600);
  EXPECT_EQ(stored().size(), 2);
  EXPECT_EQ(page->rows()[0]->offset(), 0);
  // A short swipe springs back.
  drag(page->rows()[0]->content(), -60);
  EXPECT_EQ(stored().size(), 2);
  drag(page->rows()[0]->content(), -600);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored().size() == 1; }));
  EXPECT_EQ(stored()[0].id, QStringLiteral("2"));
  EXPECT_EQ(visibleTitles(page), QStringList{"B"});
}

TEST_F(BookmarksPageTest, AddDialogMergesIntoTheBookmarkWithTheSameAddress) {
  store({bookmark("1", "https://a.example/", "A"), bookmark("2", "https://b.example/", "B")});
  BookmarksPage* page = open();
  page->openBookmarkDialog(std::nullopt);
  auto* dialog = page->findChild<AddBookmarkDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->urlField()->setText(QStringLiteral("https://a.example/"));
  dialog->titleField()->setText(QStringLiteral("Renamed"));
  dialog->findChild<QPushButton*>(QStringLiteral("bookmark-save"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored().value(0).title == QStringLiteral("Renamed"); }));
  const QList<Bookmark> after = stored();
  ASSERT_EQ(after.size(), 2);
  EXPECT_EQ(after[0].id, QStringLiteral("1"));
  EXPECT_EQ(after[0].createdAt, bookmark("1", "", "").createdAt);
}

TEST_F(BookmarksPageTest, AddDialogWithAnEmptyTitleStoresTheAddressAndCancelChangesNothing) {
  BookmarksPage* page = open();
  page->openBookmarkDialog(std::nullopt);
  auto* dialog = page->findChild<AddBookmarkDialog*>();
  dialog->urlField()->setText(QStringLiteral(" https://c.example/ "));
  dialog->reject();
  QTest::qWait(20);
  EXPECT_TRUE(stored().isEmpty());

  page->openBookmarkDialog(std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChildren<AddBookmarkDialog*>().size() == 1; }));
  dialog = page->findChild<AddBookmarkDialog*>();
  dialog->urlField()->setText(QStringLiteral(" https://c.example/ "));
  dialog->findChild<QPushButton*>(QStringLiteral("bookmark-save"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored().size() == 1; }));
  EXPECT_EQ(stored()[0].url, QStringLiteral(" https://c.example/ "));
  EXPECT_EQ(stored()[0].title, QStringLiteral(" https://c.example/ "));
  EXPECT_EQ(stored()[0].folderId, std::nullopt);
}

TEST_F(BookmarksPageTest, AChangeThatCannotBeStoredIsTold) {
  // A damaged stored list is kept aside before the first save; with the store refusing writes that
  // fails, and the user hears of it.
  app_.prefs.setRaw(varnel::storage::LocalStore::kBookmarksKey, "[{broken");
  BookmarksPage* page = push(new BookmarksPage(container_));
  app_.prefs.setFailWrites(true);
  page->openBookmarkDialog(std::nullopt);
  auto* dialog = page->findChild<AddBookmarkDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->urlField()->setText(QStringLiteral("https://a.example/"));
  dialog->findChild<QPushButton*>(QStringLiteral("bookmark-save"))->click();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return shownMessage(page) == QStringLiteral("Your change could not be saved."); }));
}

TEST_F(BookmarksPageTest, SharingWithoutAShareSheetIsToldAndCopyPutsThePlainLink) {
  store({bookmark("1", "https://a.example/x", "A")});
  BookmarksPage* page = open();
  page->showEntrySheet(stored()[0]);
  QPushButton* share = nullptr;
  (void)QTest::qWaitFor([&] {
    for (auto* tile : stack_.window()->findChildren<QPushButton*>(QStringLiteral("entry-sheet-tile"))) {
      if (tile->text() == QStringLiteral("Share")) share = tile;
    }
    return share != nullptr;
  });
  ASSERT_NE(share, nullptr);
  share->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownMessage(page) == BookmarksPage::kNoSharing; }));
  ASSERT_EQ(share_->shared().size(), 1);
  EXPECT_EQ(share_->shared()[0].first, QStringLiteral("https://a.example/x"));
  EXPECT_EQ(share_->shared()[0].second, QStringLiteral("A"));
}

}  // namespace
