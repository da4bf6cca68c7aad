/*
 * Runs the page's commands against fake web views: bookmarks, tab groups, site data, permissions,
 * PDFs, screenshots, sharing and desktop site. Effects are read from provider state, from the
 * method calls that hosts_ records per view, and from the messages shown. Most messages go through
 * the queue of page_->messages(), while a screenshot's goes to the separate pageMessage(). A
 * view's answer is put in hosts_.replies before the command that asks for it. Commands that finish
 * in the background need settle() or a wait before their effects are checked.
 */
#include "browser_page_fixture.h"
#include "event_wait.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/time.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/widgets/tab_group_dialogs.h"
#include "varnel/browser/widgets/toolbar.h"
#include "varnel/security/site_permissions.h"
#include "varnel/services/download_notifier.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/persistent_message.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace test {

namespace {

using varnel::browser::AddToGroupDialog;
using varnel::browser::NewTabGroupDialog;

class BrowserCommandsTest : public BrowserPageTest {
 protected:
  varnel::app::BookmarkNotifier& bookmarks() { return *container_.read(varnel::app::bookmarkProvider); }
  // Gives only the message now showing, or an empty string when there is none. Tests that expect a
  // later message clear the queue first, because an older one would still be current.
  QString message() { return page_->messages()->queue().current().value_or(QString()); }
  // Empties the queue as it reads: each dismissal brings up the next message, so the list is in
  // the order of showing and the messages are gone afterwards.
  QStringList messages() {
    QStringList all;
    auto& queue = page_->messages()->queue();
    while (queue.current()) {
      all.append(*queue.current());
      queue.dismissCurrent();
    }
    return all;
  }
  // The dialog is opened by a task that is still running, so it is polled for until visible. On a
  // timeout the result is null or a dialog that is not visible yet.
  template <typename D>
  D* waitForDialog() {
    D* dialog = nullptr;
    (void)QTest::qWaitFor([&] { return (dialog = page_->findChild<D*>()) != nullptr && dialog->isVisible(); },
                          test::kEventWaitMs);
    return dialog;
  }
  std::vector<QString> calls(std::int64_t view) const { return hosts_.methods(view); }
};

struct TitleCase {
  const char* title;
  const char* stored;
};

// Joins the commands fixture with a test parameter, so the TEST_P below can use both the helpers
// and GetParam().
class BookmarkTitleTest : public BrowserCommandsTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(BookmarkTitleTest, ABlankTitleIsTheAddressAndAnyOtherIsKeptAsItIs) {
  auto& page = start();
  const std::int64_t view = browse(QStringLiteral("https://a.example/page"));
  hosts_.load(view, QStringLiteral("https://a.example/page"), QStringLiteral("Page"));
  // The title as a page may give it, spaces and all.
  QList<varnel::BrowserTab> list = tabs().state().tabs;
  // The list is a copy, so the change counts only once set() stores it. It is made after load()
  // has reported the title "Page", which would otherwise be the one bookmarked.
  list.first().title = QString::fromUtf8(GetParam().title);
  tabs().set(tabs().state().copyWith({.tabs = list}));
  page.bookmarkCurrent();
  FakeWebviewHosts::settle();
  ASSERT_EQ(bookmarks().state().size(), 1);
  EXPECT_EQ(bookmarks().state().front().title, QString::fromUtf8(GetParam().stored));
  EXPECT_EQ(message(), QStringLiteral("Bookmarked: ") + QString::fromUtf8(GetParam().stored));
}

// Spaces alone count as blank and give way to the address, but a title with any other text keeps
// its outer spaces: " Spaced title " is stored unchanged.
INSTANTIATE_TEST_SUITE_P(Titles, BookmarkTitleTest,
                         ::testing::Values(TitleCase{"", "https://a.example/page"},
                                           TitleCase{"   ", "https://a.example/page"},
                                           TitleCase{" Spaced title ", " Spaced title "}));

TEST_F(BrowserCommandsTest, CtrlDTogglesEveryBookmarkOfTheAddressButNeverTheHomePage) {
  auto& page = start();
  key(QKeySequence(Qt::CTRL | Qt::Key_D));
  EXPECT_TRUE(bookmarks().state().isEmpty());
  EXPECT_EQ(message(), QString()) << "the home page is never bookmarked";
  browse(QStringLiteral("https://a.example/"));
  // Two bookmarks share the tab's address and a third does not. The first press must remove both
  // and leave id 3; the second press then adds a new one.
  runTask(bookmarks().addBookmark({QStringLiteral("1"), active().url, QStringLiteral("one")}));
  runTask(bookmarks().addBookmark({QStringLiteral("2"), active().url, QStringLiteral("two")}));
  runTask(bookmarks().addBookmark(
      {QStringLiteral("3"), QStringLiteral("https://b.example/"), QStringLiteral("b")}));
  key(QKeySequence(Qt::CTRL | Qt::Key_D));
  FakeWebviewHosts::settle();
  ASSERT_EQ(bookmarks().state().size(), 1);
  EXPECT_EQ(bookmarks().state().front().id, QStringLiteral("3"));
  key(QKeySequence(Qt::CTRL | Qt::Key_D));
  FakeWebviewHosts::settle();
  EXPECT_TRUE(bookmarks().isBookmarked(active().url));
  // Removing two bookmarks at once produces a single message.
  EXPECT_EQ(messages(),
            (QStringList{QStringLiteral("Bookmark removed"), QStringLiteral("Bookmarked: a.example")}));
  EXPECT_TRUE(page.toolbar()->inputs().bookmarked);
}

TEST_F(BrowserCommandsTest, ANewGroupIsNamedTrimmedAndTheTabJoinsIt) {
  auto& page = start();
  browse(QStringLiteral("https://a.example/"));
  // Started without waiting for it, because the command does not finish until its dialogs are
  // answered, and the test itself answers them.
  varnel::browser::startPageTask(page.addCurrentTabToGroup(), "test");
  auto* choose = waitForDialog<AddToGroupDialog>();
  ASSERT_TRUE(choose);
  EXPECT_EQ(choose->findChildren<QPushButton*>(QStringLiteral("group-row")).size(), 0) << "no groups yet";
  choose->findChild<QPushButton*>(QStringLiteral("new-group-row"))->click();
  auto* naming = waitForDialog<NewTabGroupDialog>();
  ASSERT_TRUE(naming);
  // The button and the Enter key must follow the same rule: a name of spaces alone is no name, so
  // neither creates a group.
  QTest::keyClicks(naming->field(), QStringLiteral("   "));
  EXPECT_FALSE(naming->createButton()->isEnabled());
  QTest::keyClick(naming->field(), Qt::Key_Return);
  EXPECT_TRUE(naming->isVisible()) << "Enter does nothing without a name";
  naming->field()->setText(QStringLiteral("  Work  "));
  EXPECT_EQ(naming->field()->maxLength(), 48);
  QTest::keyClick(naming->field(), Qt::Key_Return);
  // Both conditions are awaited, as the group may appear in the state before the tab has joined
  // it.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !tabs().state().groups.isEmpty() && active().groupId.has_value(); }, test::kEventWaitMs));
  ASSERT_EQ(tabs().state().groups.size(), 1);
  EXPECT_EQ(tabs().state().groups.front().name, QStringLiteral("Work"));
  EXPECT_EQ(active().groupId, tabs().state().groups.front().id);

  // The tab's own group is marked; choosing it again changes nothing.
  varnel::browser::startPageTask(page.addCurrentTabToGroup(), "test");
  choose = waitForDialog<AddToGroupDialog>();
  ASSERT_TRUE(choose);
  const auto rows = choose->findChildren<QPushButton*>(QStringLiteral("group-row"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows.front()->text().endsWith(QStringLiteral("\u2713")));
  rows.front()->click();
  FakeWebviewHosts::settle();
  EXPECT_EQ(tabs().state().groups.size(), 1);
  EXPECT_EQ(active().groupId, tabs().state().groups.front().id);
}

TEST_F(BrowserCommandsTest, ClosingTheTabWhileTheNameIsTypedCreatesNoGroup) {
  auto& page = start();
  browse(QStringLiteral("https://a.example/"));
  const QString id = active().tabId;
  // A second tab means that closing the first one later still leaves the page with a tab.
  newTab();
  tabs().switchTab(id);
  varnel::browser::startPageTask(page.addCurrentTabToGroup(), "test");
  waitForDialog<AddToGroupDialog>()->choose(AddToGroupDialog::kNewGroup);
  auto* naming = waitForDialog<NewTabGroupDialog>();
  ASSERT_TRUE(naming);
  naming->field()->setText(QStringLiteral("Later"));
  // The tab goes away while the naming dialog is still open, so by the time a name is accepted
  // there is no tab to put in the group.
  runTask(tabs().closeTab(id));
  naming->createButton()->click();
  // Nothing is supposed to happen, so there is no event to wait for; the event loop runs for a
  // fixed time to give a wrongly created group the chance to appear.
  QTest::qWait(50);
  FakeWebviewHosts::settle();
  EXPECT_TRUE(tabs().state().groups.isEmpty());
}

TEST_F(BrowserCommandsTest, SiteDataSkipsReleasedViewsAndClearsCookiesBeforeTheCache) {
  auto& page = start();
  browse(QStringLiteral("https://first.example/"));
  const QString first = active().tabId;
  page.showHome(active());
  FakeWebviewHosts::settle();
  ASSERT_TRUE(page.controllerFor(first));
  // The tab still has a controller after going home, but a disposed one. Finding a controller is
  // therefore not enough to count as having an engine.
  ASSERT_TRUE(page.controllerFor(first)->isDisposed()) << "the view went with the page";
  EXPECT_FALSE(page.hasRegularEngine());
  // With no live regular view the command throws, rather than reporting success for data it could
  // not clear.
  EXPECT_THROW(runTask(page.clearRegularEngineData(true, true)), foundation::StateError);

  newTab({.isPrivate = true});
  browse(QStringLiteral("https://private.example/"));
  EXPECT_FALSE(page.siteDataCommands().hasRegularEngine) << "private views never count";
  newTab();
  const std::int64_t live = browse(QStringLiteral("https://second.example/"));
  // hasRegularEngine is a value fixed when siteDataCommands() is called, so the commands are
  // fetched again now that a regular view is live.
  const varnel::browser::SiteDataCommands commands = page.siteDataCommands();
  EXPECT_TRUE(commands.hasRegularEngine);
  runTask(commands.clearRegularEngineData(true, true));
  std::vector<QString> cleared;
  for (const QString& method : calls(live))
    if (method.startsWith(QStringLiteral("clear"))) cleared.push_back(method);
  // The recorded calls are in the order they were made, so this comparison also pins cookies
  // before cache.
  EXPECT_EQ(cleared, (std::vector<QString>{QStringLiteral("clearCookies"), QStringLiteral("clearCache")}));
  // With both flags false nothing is cleared, so the count of clearCookies calls stays at the one
  // from before.
  runTask(commands.clearRegularEngineData(false, false));
  EXPECT_EQ(hosts_.methods(live, QStringLiteral("clearCookies")).size(), 1u);
}

TEST_F(BrowserCommandsTest, RevokingReloadsEveryTabOfTheOriginPrivateOnesToo) {
  auto& page = start();
  const std::int64_t regular = browse(QStringLiteral("https://a.example/one"));
  const QString regularId = active().tabId;
  newTab({.isPrivate = true});
  const std::int64_t hidden = browse(QStringLiteral("https://a.example/two"));
  newTab();
  const std::int64_t other = browse(QStringLiteral("https://b.example/"));
  auto permissions = container_.read(varnel::security::sitePermissionsProvider);
  // The grant names only the regular tab, yet its origin decides what is reloaded: the private tab
  // on a.example is included and the tab on b.example is not.
  const varnel::security::SitePermissionGrant grant{regularId, QStringLiteral("https://a.example"),
                                                    QStringLiteral("camera")};
  permissions->grant(grant);
  runTask(page.siteDataCommands().revokeSitePermission(grant));
  // Revoking goes further than dropping the grant: the origin ends up blocked for the camera.
  EXPECT_TRUE(permissions->isBlocked(grant.origin, grant.name));
  EXPECT_EQ(hosts_.methods(regular, QStringLiteral("reload")).size(), 1u);
  EXPECT_EQ(hosts_.methods(hidden, QStringLiteral("reload")).size(), 1u);
  EXPECT_TRUE(hosts_.methods(other, QStringLiteral("reload")).empty());
}

TEST_F(BrowserCommandsTest, APageWithoutAValidPdfSavesNothing) {
  auto& page = start();
  runTask(page.saveAsPdf());
  EXPECT_EQ(message(), QStringLiteral("Load a page first."));
  page.messages()->queue().clear();
  browse(QStringLiteral("https://a.example/"));
  // The reply has bytes but no PDF header, so it must be refused, and the checks below also
  // require that no download entry is left behind.
  hosts_.replies[QStringLiteral("printToPdf")] = engine::EncodableValue(QByteArray("<html>not a pdf"));
  runTask(page.saveAsPdf());
  EXPECT_EQ(message(), QStringLiteral("Could not save the PDF: Bad state: The page produced no valid PDF."));
  EXPECT_TRUE(container_.read(varnel::services::downloadProvider)->state().isEmpty());
}

TEST_F(BrowserCommandsTest, APdfIsACompletedDownloadNamedInTheMessage) {
  auto& page = start();
  browse(QStringLiteral("https://a.example/"));
  // Unlike the HTML reply in the test before, this one has a PDF's header and end marker and is
  // accepted.
  hosts_.replies[QStringLiteral("printToPdf")] = engine::EncodableValue(QByteArray("%PDF-1.4\nbody\n%%EOF"));
  runTask(page.saveAsPdf());
  const auto items = container_.read(varnel::services::downloadProvider)->state();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items.front().mimeType, QStringLiteral("application/pdf"));
  EXPECT_TRUE(items.front().fileName.startsWith(QStringLiteral("page_")));
  // Only the prefix of the file name is fixed, so the expected message is built from the stored
  // download, which also proves that the two agree.
  EXPECT_EQ(message(), QStringLiteral("Saved %1 (%2 bytes), download ID %3.")
                           .arg(items.front().fileName)
                           .arg(items.front().bytesReceived)
                           .arg(items.front().id));
}

TEST_F(BrowserCommandsTest, APdfSavedAfterAScreenshotShowsOnlyItsOwnMessage) {
  auto& page = start();
  browse(QStringLiteral("https://a.example/"));
  // The length is passed explicitly: 8 bytes of PNG signature and 22 of filler make 30.
  hosts_.replies[QStringLiteral("capturePng")] =
      engine::EncodableValue(QByteArray("\x89PNG\r\n\x1a\n-image-bytes-of-a-png-", 30));
  runTask(page.captureScreenshot());
  ASSERT_TRUE(page.pageMessage()->shownText().startsWith(QStringLiteral("Screenshot saved: ")));
  hosts_.replies[QStringLiteral("printToPdf")] = engine::EncodableValue(QByteArray("%PDF-1.4\nbody\n%%EOF"));
  // The screenshot's message is not in the queue, so showing the PDF's message there does not
  // replace it; saving has to hide it, or both would be visible.
  runTask(page.saveAsPdf());
  EXPECT_TRUE(message().startsWith(QStringLiteral("Saved page_"))) << message().toStdString();
  EXPECT_FALSE(page.pageMessage()->isVisible()) << page.pageMessage()->shownText().toStdString();
}

TEST_F(BrowserCommandsTest, APrivateScreenshotIsAPrivateDownloadAndItsMessageOffersShare) {
  auto& page = start();
  newTab({.isPrivate = true});
  browse(QStringLiteral("https://a.example/"));
  // Both shots are taken in the same millisecond, so they want the same name.
  foundation::FakeClock clock(foundation::Time::fromMicrosecondsSinceEpoch(1'700'000'000'123'000));
  // Time stands still while useClock lives, which covers both shots. 1'700'000'000'123'000
  // microseconds are 1700000000123 milliseconds, the number in the file name.
  const foundation::ClockOverride useClock(clock);
  hosts_.replies[QStringLiteral("capturePng")] =
      engine::EncodableValue(QByteArray("\x89PNG\r\n\x1a\n-image-bytes-of-a-png-", 30));
  runTask(page.captureScreenshot());
  const auto items = container_.read(varnel::services::downloadProvider)->state();
  ASSERT_EQ(items.size(), 1);
  EXPECT_TRUE(items.front().isPrivate);
  EXPECT_EQ(items.front().mimeType, QStringLiteral("image/png"));
  EXPECT_EQ(items.front().fileName, QStringLiteral("screenshot_a.example_1700000000123.png"));
  EXPECT_EQ(page.pageMessage()->shownText(), QStringLiteral("Screenshot saved: ") + items.front().fileName);
  EXPECT_EQ(page.pageMessage()->actionButton()->text(), QStringLiteral("Share"));
  // Share is offered even though the platform has no sharing; the click answers with a sentence in
  // the queue instead of doing nothing.
  page.pageMessage()->actionButton()->click();
  EXPECT_EQ(message(), QStringLiteral("Sharing is not available on this platform."));

  // A second shot of the same name is stored under the next free name, and the message says which.
  hosts_.replies[QStringLiteral("capturePng")] =
      engine::EncodableValue(QByteArray("\x89PNG\r\n\x1a\nagain-and-again-more-bytes", 34));
  page.messages()->queue().clear();
  runTask(page.captureScreenshot());
  // The counter goes before the extension, so the file keeps its .png ending.
  EXPECT_EQ(page.pageMessage()->shownText(),
            QStringLiteral("Screenshot saved: screenshot_a.example_1700000000123 (1).png"));
  const auto after = container_.read(varnel::services::downloadProvider)->state();
  ASSERT_EQ(after.size(), 2);
  // The name in the list must be the one on disk for both shots, including the one that had to be
  // renamed.
  for (const auto& item : after) {
    EXPECT_EQ(QFileInfo(*item.localPath).fileName(), item.fileName);
  }
}

TEST_F(BrowserCommandsTest, ShareAndDesktopSiteSayWhyNothingHappens) {
  auto& page = start();
  // With no page loaded, that reason comes first, ahead of the engine's lack of support.
  runTask(page.toggleDesktopSite());
  EXPECT_EQ(message(), QStringLiteral("Load a page first."));
  page.messages()->queue().clear();
  browse(QStringLiteral("https://a.example/"));
  runTask(page.toggleDesktopSite());
  EXPECT_EQ(message(), QStringLiteral("Desktop site is not supported by this engine."));
  // A refused toggle must not leave the tab marked as showing the desktop site.
  EXPECT_FALSE(page.desktopSite(active().tabId));
  page.messages()->queue().clear();
  runTask(page.share(active().url, QStringLiteral("A")));
  EXPECT_EQ(message(), QStringLiteral("Sharing is not available on this platform."));
}

}  // namespace

}  // namespace test
