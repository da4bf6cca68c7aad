/*
 * Tests the bookmarks page through its widgets, and the list model behind it directly. Page tests
 * put bookmarks in the store, call open() to push the page once the notifier is ready, act by
 * mouse, key or dialog, and then compare three places: the rows shown, the stored list and the
 * result the page closed with. Writes reach the store asynchronously, so changes are waited for,
 * while short fixed waits serve where nothing should happen. The model tests replace one list with
 * another and count the signals a view would receive.
 */
#include "varnel/pages/bookmarks_page.h"
#include "event_wait.h"
#include "library_page_fixture.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/browser/widgets/bottom_nav.h"
#include "varnel/browser/widgets/page_kit/varnel_search_field.h"
#include "varnel/pages/add_bookmark_dialog.h"
#include "varnel/pages/bookmark_list_model.h"
#include "varnel/pages/bookmark_list_view.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using varnel::Bookmark;
using varnel::pages::AddBookmarkDialog;
using varnel::pages::BookmarkListModel;
using varnel::pages::BookmarksPage;

// Each bookmark made here gets the same creation time and no folder, so a test can compare
// createdAt with that of any other one.
Bookmark bookmark(const char* id, const char* url, const char* title) {
  return {QString::fromUtf8(id), QString::fromUtf8(url), QString::fromUtf8(title), std::nullopt,
          foundation::Time::fromUtc({2026, 1, 2, 3, 4, 5, 0})};
}

class BookmarksPageTest : public test::LibraryPageTest {
 protected:
  // Writes to the store directly, past the notifier, so tests call it before open() has the
  // notifier read the list.
  void store(const QList<Bookmark>& bookmarks) { test::runTask(app_.store->saveBookmarks(bookmarks)); }
  std::shared_ptr<varnel::app::BookmarkNotifier> notifier() {
    return container_.read(varnel::app::bookmarkProvider);
  }
  // Reads the store again on each call, so it shows what was saved and not what the page displays.
  QList<Bookmark> stored() { return test::runTask(app_.store->loadBookmarks()); }

  // Waits until the last row has a valid rectangle, so that callers can click or scroll at once;
  // with 400 bookmarks that is row 399. An empty list ends the wait immediately.
  BookmarksPage* open() {
    test::runTask(notifier()->ready());
    BookmarksPage* page = push(new BookmarksPage(container_));
    (void)QTest::qWaitFor(
        [page] {
          const int rows = page->model()->rowCount();
          return rows == 0 || page->list()->visualRect(page->model()->index(rows - 1)).isValid();
        },
        test::kEventWaitMs);
    return page;
  }

  // Reads the titles from the model in row order, so an active search narrows the result.
  static QStringList shownTitles(BookmarksPage* page) {
    QStringList titles;
    for (int row = 0; row < page->model()->rowCount(); ++row)
      titles.append(page->model()->index(row).data().toString());
    return titles;
  }

  static QPoint middleOf(BookmarksPage* page, int row) {
    return page->list()->visualRect(page->model()->index(row)).center();
  }

  // The open entry sheet's tile with `label`, once it shows.
  QPushButton* sheetTile(const QString& label) {
    // Tiles of a sheet that is closed but not yet deleted can still be found as children, hence
    // the visibility check. Null after a timeout, so callers assert before they click.
    QPushButton* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (auto* tile : stack_.window()->findChildren<QPushButton*>(QStringLiteral("entry-sheet-tile"))) {
            if (tile->text() == label && tile->isVisible()) found = tile;
          }
          return found != nullptr;
        },
        test::kEventWaitMs);
    return found;
  }
};

TEST_F(BookmarksPageTest, EmptyListHidesTheSearchAndSpacesOnlyQueryListsAll) {
  BookmarksPage* page = open();
  EXPECT_FALSE(page->searchField()->isVisible());
  EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("bookmarks-empty"))->isVisible());

  test::runTask(notifier()->addBookmark(bookmark("1", "https://cooking.example/pasta", "Pasta")));
  test::runTask(notifier()->addBookmark(bookmark("2", "https://news.example/", "<b>News</b>")));
  EXPECT_TRUE(page->searchField()->isVisible());
  // Three spaces count as no query, so both bookmarks stay listed. The News title also shows that
  // markup in a title is kept as plain text.
  page->searchField()->field()->setText(QStringLiteral("   "));
  EXPECT_EQ(shownTitles(page), (QStringList{"Pasta", "<b>News</b>"}));
  // The word is in the address cooking.example and not in the title Pasta, so this covers both the
  // search in addresses and the ignored letter case.
  page->searchField()->field()->setText(QStringLiteral("COOKING"));
  EXPECT_EQ(shownTitles(page), QStringList{"Pasta"});
  page->searchField()->field()->setText(QStringLiteral("nothing"));
  EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("bookmarks-no-matches"))->isVisible());
}

TEST_F(BookmarksPageTest, TappingARowClosesThePageWithItsAddress) {
  store({bookmark("1", "https://a.example/page?x=1", "A"), bookmark("2", "https://b.example/", "B")});
  BookmarksPage* page = open();
  // Row 1 is the second bookmark, so a page that answered with the first row whatever was tapped
  // would fail.
  QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, middleOf(page, 1));
  ASSERT_TRUE(pageClosed());
  EXPECT_EQ(result(), QStringLiteral("https://b.example/"));
}

TEST_F(BookmarksPageTest, EnterOpensTheCurrentRowFromTheKeyboard) {
  store({bookmark("1", "https://a.example/", "A"), bookmark("2", "https://b.example/x", "B")});
  BookmarksPage* page = open();
  // The current row starts at 0 and Down moves it to 1, so Return has to open the second bookmark.
  page->list()->setCurrentIndex(page->model()->index(0));
  QTest::keyClick(page->list(), Qt::Key_Down);
  QTest::keyClick(page->list(), Qt::Key_Return);
  ASSERT_TRUE(pageClosed());
  EXPECT_EQ(result(), QStringLiteral("https://b.example/x"));
}

TEST_F(BookmarksPageTest, TheActionsButtonAndTheMenuKeyOpenTheRowsSheet) {
  store({bookmark("1", "https://a.example/", "A"), bookmark("2", "https://b.example/x", "B")});
  BookmarksPage* page = open();
  page->list()->setCurrentIndex(page->model()->index(0));
  // The menu key acts on the current row, 0, so the copied link must be that of the first
  // bookmark.
  QTest::keyClick(page->list(), Qt::Key_Menu);
  QPushButton* copy = sheetTile(QStringLiteral("Copy link"));
  ASSERT_NE(copy, nullptr);
  copy->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard_->text() == QStringLiteral("https://a.example/"); },
                              test::kEventWaitMs));

  // A tap on the button at the end of a row shows that row's sheet and opens nothing.
  QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, page->list()->actionsRect(1).center());
  // This local name hides the fixture's open() for the rest of the test.
  QPushButton* open = sheetTile(QStringLiteral("Open page"));
  ASSERT_NE(open, nullptr);
  // The page must still be open here: the tap may show the sheet but not follow the row's link.
  EXPECT_FALSE(closed_->has_value());
  open->click();
  ASSERT_TRUE(pageClosed());
  EXPECT_EQ(result(), QStringLiteral("https://b.example/x"));
}

TEST_F(BookmarksPageTest, OnlyASwipeTowardsTheStartDeletes) {
  store({bookmark("1", "https://a.example/", "A"), bookmark("2", "https://b.example/", "B")});
  BookmarksPage* page = open();
  QWidget* viewport = page->list()->viewport();
  // A positive distance drags to the right, away from the start in a left-to-right layout, so even
  // this long drag must neither delete nor open the row.
  drag(viewport, 600, middleOf(page, 0));
  EXPECT_EQ(stored().size(), 2);
  EXPECT_FALSE(closed_->has_value());
  // A short swipe springs back.
  drag(viewport, -60, middleOf(page, 0));
  EXPECT_EQ(stored().size(), 2);
  EXPECT_EQ(page->list()->swipeOffset(), 0);
  // Same row and direction as the short swipe; only the distance differs, 600 against 60.
  drag(viewport, -600, middleOf(page, 0));
  // The deletion reaches the store later than the drag ends, so it is waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored().size() == 1; }, test::kEventWaitMs));
  EXPECT_EQ(stored()[0].id, QStringLiteral("2"));
  EXPECT_EQ(shownTitles(page), QStringList{"B"});
  EXPECT_FALSE(closed_->has_value());
}

TEST_F(BookmarksPageTest, AnEditOrARemovalKeepsTheListWhereItWasScrolled) {
  QList<Bookmark> many;
  // The id, the address and the title all carry the row number, so id 302 is row 302. The 400 rows
  // leave enough below row 300 for it to be scrolled to the top.
  for (int i = 0; i < 400; ++i) {
    const QByteArray n = QByteArray::number(i);
    many.append(bookmark(n, ("https://site.example/" + n).constData(), ("Page " + n).constData()));
  }
  store(many);
  BookmarksPage* page = open();
  page->list()->scrollTo(page->model()->index(300), QAbstractItemView::PositionAtTop);
  // The row lying two pixels below the top edge of the viewport, which is the topmost one shown.
  const auto topRow = [page] { return page->list()->indexAt(QPoint(10, 2)).row(); };
  ASSERT_EQ(topRow(), 300);

  // Both changes touch rows just below the top one, so a list that started over would jump away
  // from row 300.
  test::runTask(notifier()->updateBookmark(many[301].copyWith({.title = QStringLiteral("Renamed")})));
  // A fixed wait, because the expected outcome is that nothing moves and there is no change to
  // wait for.
  QTest::qWait(50);
  EXPECT_EQ(topRow(), 300);
  test::runTask(notifier()->deleteBookmark(QStringLiteral("302")));
  QTest::qWait(50);
  EXPECT_EQ(page->list()->indexAt(QPoint(10, 2)).data().toString(), QStringLiteral("Page 300"));
}

TEST_F(BookmarksPageTest, RowsAreNamedForAssistiveTechnologyAndALongTitleTakesTwoLines) {
  // Wide letters, yet short enough to be kept as the title.
  const QString longTitle = QStringLiteral("WWWWWWWWW ").repeated(13);
  // Outside Latin letters the width is measured by shaping the whole title.
  const QString longGreek = QStringLiteral("ΩΩΩΩΩΩΩΩΩ ").repeated(13);
  // Rows 0 to 4 are a short title, a bookmark with neither title nor address, a long Latin title,
  // a long Greek title and a short Greek one. The checks below refer to them by these numbers.
  store({bookmark("1", "https://a.example/", "Short"), bookmark("2", "", ""),
         bookmark("3", "https://c.example/", longTitle.toUtf8().constData()),
         bookmark("4", "https://d.example/", longGreek.toUtf8().constData()),
         bookmark("5", "https://e.example/", "Ωμέγα")});
  BookmarksPage* page = open();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page->list());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Bookmarks"));
  const QModelIndex untitled = page->model()->index(1);
  // With title and address both empty, the row still needs something to be read out, so each gets
  // a fallback text.
  EXPECT_EQ(untitled.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Untitled"));
  EXPECT_EQ(untitled.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Unknown page"));
  EXPECT_EQ(page->model()->index(0).data(Qt::AccessibleDescriptionRole).toString(),
            QStringLiteral("a.example"));
  const int shortRow = page->list()->visualRect(page->model()->index(0)).height();
  // Each long title is 130 characters, 13 times ten, and must make its row taller than the row of
  // the short title.
  EXPECT_GT(page->list()->visualRect(page->model()->index(2)).height(), shortRow);
  EXPECT_GT(page->list()->visualRect(page->model()->index(3)).height(), shortRow);
  // The short Greek title keeps the one-line height, so the extra height of row 3 comes from its
  // length and not from its script.
  EXPECT_EQ(page->list()->visualRect(page->model()->index(4)).height(), shortRow);
}

TEST_F(BookmarksPageTest, ANarrowWindowShowsTheBottomNavigationWhoseMenuStaysAndHomeLeaves) {
  store({bookmark("1", "https://a.example/", "A")});
  BookmarksPage* page = open();
  EXPECT_FALSE(page->bottomNav()->isVisible());
  // The page starts wide, with the navigation hidden; 600 pixels is narrow enough to bring it up.
  stack_.resize(600, 700);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->bottomNav()->isVisible(); }, test::kEventWaitMs));
  EXPECT_EQ(page->bottomNav()->findChild<QWidget*>(QStringLiteral("bottom-nav-tabs"))->accessibleName(),
            QStringLiteral("0 open tabs"));
  page->bottomNav()->findChild<QAbstractButton*>(QStringLiteral("bottom-nav-menu"))->click();
  // Gives a page that wrongly closes on the menu button time to do so before the check.
  QTest::qWait(20);
  EXPECT_FALSE(closed_->has_value());
  page->bottomNav()->findChild<QAbstractButton*>(QStringLiteral("bottom-nav-home"))->click();
  ASSERT_TRUE(pageClosed());
  // Home closes the page without an address, unlike a tapped bookmark, so the result is empty
  // although the page has closed.
  EXPECT_EQ(result(), std::nullopt);
}

TEST_F(BookmarksPageTest, AddDialogMergesIntoTheBookmarkWithTheSameAddress) {
  store({bookmark("1", "https://a.example/", "A"), bookmark("2", "https://b.example/", "B")});
  BookmarksPage* page = open();
  // Passing no bookmark opens the dialog for adding, so the merge below comes from the matching
  // address and not from editing an entry.
  page->openBookmarkDialog(std::nullopt);
  auto* dialog = page->findChild<AddBookmarkDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->urlField()->setText(QStringLiteral("https://a.example/"));
  dialog->titleField()->setText(QStringLiteral("Renamed"));
  dialog->findChild<QPushButton*>(QStringLiteral("bookmark-save"))->click();
  // value(0) gives a default bookmark when the list is empty, where an index would be out of
  // range.
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored().value(0).title == QStringLiteral("Renamed"); },
                              test::kEventWaitMs));
  const QList<Bookmark> after = stored();
  // Still two bookmarks: the first kept its id, creation time and place and took only the new
  // title.
  ASSERT_EQ(after.size(), 2);
  EXPECT_EQ(after[0].id, QStringLiteral("1"));
  EXPECT_EQ(after[0].createdAt, bookmark("1", "", "").createdAt);
  EXPECT_EQ(shownTitles(page), (QStringList{"Renamed", "B"}));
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
  // The rejected dialog may live on until Qt deletes it. Waiting for a single dialog makes sure
  // that findChild() returns the new one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChildren<AddBookmarkDialog*>().size() == 1; },
                              test::kEventWaitMs));
  dialog = page->findChild<AddBookmarkDialog*>();
  dialog->urlField()->setText(QStringLiteral(" https://c.example/ "));
  dialog->findChild<QPushButton*>(QStringLiteral("bookmark-save"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored().size() == 1; }, test::kEventWaitMs));
  // The address is stored as typed, with its outer spaces, and the empty title takes the very same
  // text.
  EXPECT_EQ(stored()[0].url, QStringLiteral(" https://c.example/ "));
  EXPECT_EQ(stored()[0].title, QStringLiteral(" https://c.example/ "));
  EXPECT_EQ(stored()[0].folderId, std::nullopt);
}

TEST_F(BookmarksPageTest, AChangeThatCannotBeStoredIsTold) {
  // A damaged stored list is kept aside before the first save; with the store refusing writes that
  // fails, and the user hears of it.
  app_.prefs.setRaw(varnel::storage::LocalStore::kBookmarksKey, "[{broken");
  BookmarksPage* page = push(new BookmarksPage(container_));
  // Writes are refused only from here on, after the damaged list has been put in place.
  app_.prefs.setFailWrites(true);
  page->openBookmarkDialog(std::nullopt);
  auto* dialog = page->findChild<AddBookmarkDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->urlField()->setText(QStringLiteral("https://a.example/"));
  dialog->findChild<QPushButton*>(QStringLiteral("bookmark-save"))->click();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return shownMessage(page) == QStringLiteral("Your change could not be saved."); },
                      test::kEventWaitMs));
}

TEST_F(BookmarksPageTest, SharingWithoutAShareSheetIsToldAndCopyPutsThePlainLink) {
  store({bookmark("1", "https://a.example/x", "A")});
  BookmarksPage* page = open();
  page->showEntrySheet(stored()[0]);
  QPushButton* share = sheetTile(QStringLiteral("Share"));
  ASSERT_NE(share, nullptr);
  share->click();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return shownMessage(page) == BookmarksPage::kNoSharing; }, test::kEventWaitMs));
  // The request did reach the share service, once, with the link first and the title second; the
  // message tells the user that no sheet could be shown.
  ASSERT_EQ(share_->shared().size(), 1);
  EXPECT_EQ(share_->shared()[0].first, QStringLiteral("https://a.example/x"));
  EXPECT_EQ(share_->shared()[0].second, QStringLiteral("A"));
}

// The full address reads as people read it: a path in its own letters, a space and a direction mark
// still escaped. Copying gives the address as stored.
TEST_F(BookmarksPageTest, PageInfoShowsTheFullAddressAsPeopleReadIt) {
  store({bookmark("1", "https://a.example/caf%C3%A9%20%E2%80%AE.html", "Caf")});
  BookmarksPage* page = open();
  page->showPageInfo(stored()[0]);
  auto* full = page->findChild<QLabel*>(QStringLiteral("page-info-url"));
  ASSERT_NE(full, nullptr);
  // The bytes C3 A9 are é in UTF-8 and become that letter. E2 80 AE is the right-to-left override,
  // which would reorder the text around it, so it stays escaped like the space.
  EXPECT_EQ(full->text(), QStringLiteral("https://a.example/café%20%E2%80%AE.html"));
  page->showEntrySheet(stored()[0]);
  QPushButton* copy = sheetTile(QStringLiteral("Copy link"));
  ASSERT_NE(copy, nullptr);
  copy->click();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return clipboard_->text() == QStringLiteral("https://a.example/caf%C3%A9%20%E2%80%AE.html"); },
      test::kEventWaitMs));
}

// How the list model tells a view about a new list: a bookmark taken out or changed in place keeps the
// rows around it (the view keeps its place); anything else starts over.
TEST(BookmarkListModelTest, ANewListMovesOnlyTheRowsThatChanged) {
  const QList<Bookmark> three = {bookmark("1", "https://a.example/", "A"),
                                 bookmark("2", "https://b.example/", "B"),
                                 bookmark("3", "https://c.example/", "C")};
  // One replacement of the three bookmarks and the signals it should cause. In each case exactly
  // one of the three outcomes is expected: a removal, a new layout or a reset.
  struct Case {
    const char* name;
    QList<Bookmark> next;
    int removedRow;  // -1: none
    bool changed;    // the same rows, laid out again
    bool reset;
  };
  // For example, going from 1, 2, 3 to 1, 3 loses only row 1, while swapping the first two or
  // adding a fourth is told as a reset.
  const QList<Case> cases = {
      {"middle removed", {three[0], three[2]}, 1, false, false},
      {"last removed", {three[0], three[1]}, 2, false, false},
      {"title edited", {three[0], bookmark("2", "https://b.example/", "Bee"), three[2]}, -1, true, false},
      {"reordered", {three[1], three[0], three[2]}, -1, false, true},
      {"one added", three + QList<Bookmark>{bookmark("4", "https://d.example/", "D")}, -1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BookmarkListModel model;
    // The first list is set before the spies exist, so the signals it causes are not counted.
    model.setBookmarks(three);
    QSignalSpy removed(&model, &BookmarkListModel::rowsRemoved);
    QSignalSpy changed(&model, &BookmarkListModel::layoutChanged);
    QSignalSpy reset(&model, &BookmarkListModel::modelReset);
    model.setBookmarks(c.next);
    // Asserted rather than expected, because the next check reads the first recorded signal.
    ASSERT_EQ(removed.size(), c.removedRow >= 0 ? 1 : 0);
    if (c.removedRow >= 0) {
      // rowsRemoved carries the parent, the first row and the last row, so argument 1 is the first
      // row removed.
      EXPECT_EQ(removed[0][1].toInt(), c.removedRow);
    }
    EXPECT_EQ(changed.size(), c.changed ? 1 : 0);
    EXPECT_EQ(reset.size(), c.reset ? 1 : 0);
    ASSERT_EQ(model.rowCount(), c.next.size());
    for (int row = 0; row < model.rowCount(); ++row) EXPECT_EQ(model.bookmarkAt(row).id, c.next[row].id);
  }
}

TEST(BookmarkListModelTest, RemovingAHiddenBookmarkLeavesTheShownRowsAlone) {
  BookmarkListModel model;
  model.setBookmarks({bookmark("1", "https://a.example/", "Apple"),
                      bookmark("2", "https://b.example/", "Banana"),
                      bookmark("3", "https://c.example/", "Apricot")});
  // The query matches Apple and Apricot but not Banana, so the model shows two of its three
  // bookmarks.
  model.setQuery(QStringLiteral("ap"));
  ASSERT_EQ(model.rowCount(), 2);
  QSignalSpy removed(&model, &BookmarkListModel::rowsRemoved);
  QSignalSpy reset(&model, &BookmarkListModel::modelReset);
  model.setBookmarks(
      {bookmark("1", "https://a.example/", "Apple"), bookmark("3", "https://c.example/", "Apricot")});
  // Banana was not shown, so taking it out must send the view neither a removal nor a reset.
  EXPECT_TRUE(removed.isEmpty());
  EXPECT_TRUE(reset.isEmpty());
  model.setBookmarks({bookmark("3", "https://c.example/", "Apricot")});
  ASSERT_EQ(removed.size(), 1);
  // Apple was shown at row 0, so that row is reported; the number counts shown rows, not places in
  // the full list. Apricot then moves up to row 0.
  EXPECT_EQ(removed[0][1].toInt(), 0);
  EXPECT_EQ(model.displayTitleAt(0), QStringLiteral("Apricot"));
}

}  // namespace
