/*
 * Opens the browser menu on a page running over the fake web-view host and checks what its rows
 * and quick actions offer, count and do for the active tab. A test starts the page, brings tabs,
 * bookmarks or downloads into the state it needs and then opens the menu through BrowserMenuTest,
 * which finds the sheet by its object name and rows by their label. MenuTableTest runs one set of
 * checks over a table of tab states, and RecordingPages takes the place of the internal pages to
 * show which of them a click asks for. Tests that open the menu again first wait until it is gone.
 */
#include "varnel/browser/widgets/browser_menu.h"
#include "browser_page_fixture.h"
#include "event_wait.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/browser/widgets/browser_menu_row.h"
#include "varnel/services/download_notifier.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_design/kit/text_scale.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>

namespace test {

namespace {

using varnel::browser::BrowserMenu;
using varnel::browser::BrowserMenuRow;

// Records the pages the browser asks for and what the settings page is handed.
class RecordingPages final : public varnel::browser::InternalPagesEntry {
 public:
  // Answers with nullopt at once, so a request ends here and no page is opened. The commands are
  // replaced only by a request that carries some; one without them leaves the last ones readable.
  QCoro::Task<std::optional<QString>> navigateToPage(varnel::browser::PageRequest request) override {
    pages.append(request.page);
    if (request.siteData) siteData = request.siteData;
    co_return std::nullopt;
  }
  QList<varnel::browser::InternalPage> pages;
  std::optional<varnel::browser::SiteDataCommands> siteData;
};

class BrowserMenuTest : public BrowserPageTest {
 protected:
  // The null check is an EXPECT because GoogleTest's ASSERT macros need a function that returns
  // void. The reference is taken either way, so a page that made no menu ends the test program
  // here.
  BrowserMenu& openMenu() {
    page_->openMenuSheet();
    FakeWebviewHosts::settle();
    EXPECT_NE(page_->menu(), nullptr);
    return *page_->menu();
  }
  // A missing row fails the test under its label and counts as disabled, so a misspelt label
  // cannot pass for a disabled entry without a failure.
  bool rowEnabled(const QString& label) {
    BrowserMenuRow* row = page_->menu()->row(label);
    EXPECT_TRUE(row) << label.toStdString();
    return row && row->isEnabled();
  }
  // Tells whether the menu holds a row with this label, not whether the row is scrolled into view.
  bool shown(const QString& label) { return page_->menu()->row(label) != nullptr; }
  // Reads the text at the row's end, which is a number for some entries and a shortcut hint for
  // others. The row must exist: there is no null check as in rowEnabled.
  QString count(const QString& label) { return page_->menu()->row(label)->trailingText(); }
  // Stores a one-byte download in the test's own folder and runs the task to its end, so the entry
  // is there before the next line. Repeated calls use the same file name and still count
  // separately: two regular ones make the menu say 2.
  void saveDownload(bool isPrivate) {
    runTask(container_.read(varnel::services::downloadProvider)
                ->saveBlobBytes("x", downloadsDir_.path(), QStringLiteral("f.txt"), isPrivate, std::nullopt));
  }
  // Looked up anew on each call, so no test holds a pointer to a sheet that has gone; null when
  // the page has none.
  varnel::design::SideSheet* sheet() {
    return page_->findChild<varnel::design::SideSheet*>(QStringLiteral("browser-menu-sidebar"));
  }
  // Accepts a sheet that was destroyed as well as one that is only hidden. False means it was
  // still visible when the wait ran out.
  bool menuGone() {
    return QTest::qWaitFor([this] { return !sheet() || !sheet()->isVisible(); }, test::kEventWaitMs);
  }
};

enum class TabState { none, privateWeb, home, web, loading };

// One row of the table: the tab state to set up and what the menu must then show. `web` covers
// both the page entries being enabled and the two page rows under "More tools" being present;
// `back` is the quick action at index 0, `scheduled` the presence of "Scheduled research",
// `downloads` the count as text, and `fifth` the label of the quick action at index 4.
struct MenuCase {
  TabState state;
  const char* name;
  bool web;
  bool back;
  bool scheduled;
  const char* downloads;
  const char* fifth;
};

class MenuTableTest : public BrowserMenuTest, public ::testing::WithParamInterface<MenuCase> {};

// Two regular downloads and a private one are stored before the menu opens, so the expected count
// tells which set it reads: 2 for a regular tab, 1 for a private one. The single bookmark counts
// as 1 in either case.
TEST_P(MenuTableTest, EntriesAndCountsFollowTheActiveTab) {
  const MenuCase& c = GetParam();
  start();
  saveDownload(false);
  saveDownload(false);
  saveDownload(true);
  runTask(
      container_.read(varnel::app::bookmarkProvider)
          ->addBookmark({QStringLiteral("1"), QStringLiteral("https://x.example/"), QStringLiteral("X")}));
  switch (c.state) {
    case TabState::none:
      // Takes away only the active mark; the tab stays in the list. From here on active() must not
      // be called, because it dereferences the active tab without a check.
      tabs().set(tabs().state().copyWith({.clearActiveTab = true}));
      break;
    case TabState::privateWeb:
      newTab({.isPrivate = true});
      // browse() only sends the tab to the address and waits for its view; the host's load then
      // reports the final address and title, which makes it a page that has finished loading.
      hosts_.load(browse(QStringLiteral("a.example")), QStringLiteral("https://a.example/"),
                  QStringLiteral("A"));
      break;
    case TabState::home:
      break;
    case TabState::web:
      hosts_.load(browse(QStringLiteral("a.example")), QStringLiteral("https://a.example/"),
                  QStringLiteral("A"));
      break;
    case TabState::loading:
      browse(QStringLiteral("a.example"));
      // Sets the loading flag outright, so that the case rests on the tab's state and not on what
      // the fake host has reported by then.
      tabs().updateTab(active().tabId, {.isLoading = true});
      break;
  }
  auto& menu = openMenu();
  for (const char* label :
       {"Find on page", "Translate", "Screenshot", "Save as PDF", "Share", "Desktop site"})
    EXPECT_EQ(rowEnabled(QString::fromUtf8(label)), c.web) << label;
  EXPECT_EQ(menu.quickAction(2)->isEnabled(), c.web) << "bookmark";
  EXPECT_EQ(menu.quickAction(4)->isEnabled(), c.web);
  EXPECT_EQ(menu.quickAction(4)->label(), QString::fromUtf8(c.fifth));
  EXPECT_EQ(menu.quickAction(0)->isEnabled(), c.back);
  EXPECT_FALSE(menu.quickAction(1)->isEnabled());
  EXPECT_EQ(shown(QStringLiteral("Scheduled research")), c.scheduled);
  EXPECT_EQ(count(QStringLiteral("Downloads")), QString::fromUtf8(c.downloads));
  EXPECT_EQ(count(QStringLiteral("Bookmarks")), QStringLiteral("1"));
  // Taken from the state and not from the table, since the private case adds a tab to the one from
  // the start and so has 2, the others 1.
  EXPECT_EQ(count(QStringLiteral("Tabs")), QString::number(tabs().state().tabs.size()));
  EXPECT_TRUE(rowEnabled(QStringLiteral("New tab")));
  EXPECT_TRUE(shown(QStringLiteral("Sign in (Free)")));
  EXPECT_FALSE(shown(QStringLiteral("Exit")));
  // "Exit" has no row until "More tools" is open, so its absence is checked before this call and
  // its presence after it.
  menu.setMoreToolsOpen(true);
  EXPECT_TRUE(shown(QStringLiteral("Exit")));
  EXPECT_EQ(shown(QStringLiteral("Open in external app")), c.web);
  EXPECT_EQ(shown(QStringLiteral("Developer tools")), c.web);
}

INSTANTIATE_TEST_SUITE_P(
    States, MenuTableTest,
    // A page reached from the home page goes back to it.
    ::testing::Values(MenuCase{TabState::none, "none", false, false, true, "2", "Reload"},
                      MenuCase{TabState::privateWeb, "private", true, true, false, "1", "Reload"},
                      MenuCase{TabState::home, "home", false, false, true, "2", "Reload"},
                      MenuCase{TabState::web, "web", true, true, true, "2", "Reload"},
                      MenuCase{TabState::loading, "loading", true, true, true, "2", "Stop loading"}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// The two scales sit on either side of the limit: a 14 px text becomes exactly 18 px at 18/14,
// where hints still show, and 18.2 px at 1.3, where they are gone. "Tabs" keeps its 1 at the
// larger size because that text is a count and not a hint.
TEST_F(BrowserMenuTest, HintsGiveWayAboveEighteenPixelsWhileCountsStay) {
  auto& page = start();
  varnel::design::TextScale::apply(&page, 18.0 / 14.0);
  openMenu();
  EXPECT_EQ(count(QStringLiteral("New tab")), QStringLiteral("Ctrl + T"));
  EXPECT_EQ(count(QStringLiteral("Find on page")), QStringLiteral("Ctrl + F"));
  page.openMenuSheet();
  sheet()->dismiss();
  // The old sheet has to be gone before the scale changes, so that the second half reads a menu
  // opened at the new size.
  ASSERT_TRUE(menuGone());
  varnel::design::TextScale::apply(&page, 1.3);
  openMenu();
  EXPECT_EQ(count(QStringLiteral("New tab")), QString());
  EXPECT_EQ(count(QStringLiteral("New Incognito tab")), QString());
  EXPECT_EQ(count(QStringLiteral("Find on page")), QString());
  EXPECT_EQ(count(QStringLiteral("Tabs")), QStringLiteral("1"));
}

// The mark beside the letters keeps its own colours: tinting the whole image painted it as a block.
TEST_F(BrowserMenuTest, TheWordmarkShowsTheColouredMarkWithItsCutOnEitherTheme) {
  auto& page = start();
  for (const bool dark : {false, true}) {
    QPalette palette = page.palette();
    palette.setColor(QPalette::WindowText, dark ? QColor(0xF4F4F6) : QColor(0x141416));
    page.setPalette(palette);
    auto* mark = openMenu().findChild<QWidget*>(QStringLiteral("browser-menu-wordmark"));
    ASSERT_NE(mark, nullptr);
    const QImage shot = mark->grab().toImage();
    // Grows into the bounding box of the strongly blue pixels. Neither letter colour can enter it:
    // 0xF4F4F6 has too much red and green, 0x141416 too little blue.
    QRect square;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        const QColor pixel = shot.pixelColor(x, y);
        if (pixel.blue() > 200 && pixel.red() < 120 && pixel.green() < 120) square |= QRect(x, y, 1, 1);
      }
    }
    // More than 8 pixels each way rules out a few stray edge pixels. If no blue was found, the box
    // is empty with its bottom above its top, the loops below do not run, and both checks fail
    // without reading a pixel.
    const bool coloured = square.width() > 8 && square.height() > 8;
    bool cut = false;
    for (int y = square.top(); y <= square.bottom(); ++y) {
      // Lightness goes up to 255, so above 240 means nearly white. Such a pixel inside the blue
      // box is the cut; a mark painted as one flat block would have none.
      for (int x = square.left(); x <= square.right(); ++x) cut |= shot.pixelColor(x, y).lightness() > 240;
    }
    EXPECT_TRUE(coloured) << "dark " << dark;
    EXPECT_TRUE(cut) << "dark " << dark;
    page.openMenuSheet();
    sheet()->dismiss();
    ASSERT_TRUE(menuGone());
  }
}

TEST_F(BrowserMenuTest, TheMenuFollowsBookmarksAndDownloadsWhileOpenAndEntriesCloseItFirst) {
  auto& page = start();
  browse(QStringLiteral("a.example"));
  auto& menu = openMenu();
  EXPECT_EQ(menu.quickAction(2)->label(), QStringLiteral("Bookmark page"));
  page.bookmarkCurrent();
  FakeWebviewHosts::settle();
  // Fatal because `menu` is used to the end of the test: had the page built another menu, the
  // reference would point to the wrong one or to a destroyed one.
  ASSERT_EQ(page.menu(), &menu) << "the same menu, redrawn";
  EXPECT_EQ(menu.quickAction(2)->label(), QStringLiteral("Remove bookmark"));
  EXPECT_TRUE(menu.quickAction(2)->selected());
  saveDownload(false);
  FakeWebviewHosts::settle();
  EXPECT_EQ(count(QStringLiteral("Downloads")), QStringLiteral("1"));

  // The desktop-site switch keeps the menu open and tells why nothing changed.
  menu.row(QStringLiteral("Desktop site"))->findChild<QCheckBox*>()->click();
  FakeWebviewHosts::settle();
  EXPECT_TRUE(sheet()->isOpen());
  EXPECT_FALSE(menu.row(QStringLiteral("Desktop site"))->findChild<QCheckBox*>()->isChecked());
  EXPECT_EQ(page.messages()->queue().current(), QStringLiteral("Bookmarked: a.example"));
  EXPECT_EQ(page.messages()->queue().waiting(), 1u) << "Desktop site is not supported by this engine.";

  // The bookmark made earlier turned this action into "Remove bookmark", so one click has to do
  // two things: close the sheet and take the bookmark away.
  QTest::mouseClick(menu.quickAction(2), Qt::LeftButton);
  FakeWebviewHosts::settle();
  EXPECT_FALSE(sheet()->isOpen());
  EXPECT_FALSE(container_.read(varnel::app::bookmarkProvider)->isBookmarked(active().url));
}

// The menu is kept between openings: each opening still shows it as new, in the colours of the moment.
TEST_F(BrowserMenuTest, AReopenedMenuStartsClosedAtTheTopInTheCurrentColours) {
  auto& page = start();
  auto closeMenu = [this] {
    sheet()->dismiss();
    return menuGone();
  };
  // Opened and closed once before the palette changes, so that a menu already exists in the old
  // colours and the next opening has to bring it up to date.
  openMenu();
  ASSERT_TRUE(closeMenu());
  QPalette palette = page.palette();
  const QColor text(0x12, 0x34, 0x56);
  palette.setColor(QPalette::WindowText, text);
  page.setPalette(palette);
  QLabel* label = openMenu().row(QStringLiteral("Settings"))->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), text);

  page.menu()->setMoreToolsOpen(true);
  QScrollArea* scroll = nullptr;
  // The list is built anew with "More tools" open, and laid out once it shows.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Searched for again on each try, because the rebuilt list may come with another scroll
        // area than the one found before.
        scroll = page.menu()->findChild<QScrollArea*>(QStringLiteral("browser-menu-scroll"));
        return scroll && scroll->verticalScrollBar()->maximum() > 0;
      },
      test::kEventWaitMs));
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  // Without a real scroll offset here, the final check for 0 would hold even if reopening kept the
  // old position.
  ASSERT_GT(scroll->verticalScrollBar()->value(), 0) << "the list must be taller than the sheet";
  ASSERT_TRUE(closeMenu());
  auto& reopened = openMenu();
  EXPECT_FALSE(reopened.moreToolsOpen());
  EXPECT_FALSE(shown(QStringLiteral("Exit")));
  scroll = reopened.findChild<QScrollArea*>(QStringLiteral("browser-menu-scroll"));
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

// "More tools" is the list's last entry: its rows open below it, past the sheet's bottom, and the list
// scrolls them into view, "More tools" still in view above them.
TEST_F(BrowserMenuTest, MoreToolsOpensWithItsRowsInView) {
  start();
  BrowserMenu& menu = openMenu();
  auto* scroll = menu.findChild<QScrollArea*>(QStringLiteral("browser-menu-scroll"));
  ASSERT_NE(scroll, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->maximum() > 0; }, test::kEventWaitMs))
      << "the list must be taller than the sheet";
  // "More tools" is at the list's end, so it must be scrolled into the sheet before a mouse click
  // at its centre can reach it.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  BrowserMenuRow* more = menu.row(QStringLiteral("More tools"));
  ASSERT_NE(more, nullptr);
  QTest::mouseClick(more, Qt::LeftButton);
  // Maps the row into the viewport's coordinates and asks for the whole rectangle to lie inside,
  // so a row cut off at the edge does not count. Row and list are looked up on each call, since
  // opening "More tools" may replace them.
  const auto inView = [&menu](const QString& label) {
    BrowserMenuRow* row = menu.row(label);
    auto* list = menu.findChild<QScrollArea*>(QStringLiteral("browser-menu-scroll"));
    if (!row || !list || !row->isVisible()) return false;
    return list->viewport()->rect().contains(QRect(row->mapTo(list->viewport(), QPoint()), row->size()));
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return inView(QStringLiteral("Exit")); }, test::kEventWaitMs));
  EXPECT_TRUE(inView(QStringLiteral("More tools")));
  EXPECT_TRUE(menu.moreToolsOpen());
}

TEST_F(BrowserMenuTest, SettingsReceivesTheSiteDataCommandsAndPagesAreAskedFor) {
  auto& page = start();
  auto pages = std::make_shared<RecordingPages>();
  // Works on a copy of the page's hand-offs and swaps only the pages entry, so the others stay as
  // the page set them up.
  auto handoffs = page.handoffs();
  handoffs.pages = pages;
  page.setHandoffs(handoffs);
  for (const char* label :
       {"History", "Reading list", "Extensions", "Passwords", "Help & feedback", "Scheduled research"}) {
    auto& menu = openMenu();
    // The count before the click lets the wait demand one more request for this label; the exact
    // order of pages is compared after the loop.
    const qsizetype asked = pages->pages.size();
    QTest::mouseClick(menu.row(QString::fromUtf8(label)), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->pages.size() == asked + 1; }, test::kEventWaitMs))
        << label;
    ASSERT_TRUE(menuGone()) << label;
  }
  using varnel::browser::InternalPage;
  EXPECT_EQ(pages->pages, (QList<InternalPage>{InternalPage::history, InternalPage::readingList,
                                               InternalPage::extensions, InternalPage::passwordVault,
                                               InternalPage::help, InternalPage::scheduledResearch}));
  openMenu();
  QTest::mouseClick(page.menu()->row(QStringLiteral("Settings")), Qt::LeftButton);
  FakeWebviewHosts::settle();
  ASSERT_TRUE(pages->siteData);
  // The only tab is the home tab from the start, which has not been sent to an address and so has
  // no web view whose data could be cleared.
  EXPECT_FALSE(pages->siteData->hasRegularEngine) << "no regular tab has a view yet";
}

}  // namespace

}  // namespace test
