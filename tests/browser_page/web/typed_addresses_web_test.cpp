#include "event_wait.h"
#include "fake_http_server.h"
#include "live_browser_page.h"
#include "print_qstring.h"
#include "run_task.h"
#include "shown_text.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/tab_web_view.h"
#include "varnel/browser/widgets/toolbar.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel/storage/local_store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using varnel::browser::VarnelBrowser;

test::FakeReply titledPage(const QByteArray& title) {
  return test::FakeReply::text(
      "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>", 200,
      "text/html; charset=utf-8");
}

// What people type, paste and read in the address field, over the real native web views and a local web
// server whose request log shows what left the browser.
class TypedAddressesTest : public ::testing::Test {
 protected:
  VarnelBrowser& open() {
    auto& browser = live_.open(std::nullopt);
    EXPECT_TRUE(live_.activate());
    return browser;
  }
  varnel::BrowserTab active() { return live_.active(); }
  bool activeShows(const QString& title) { return live_.activeShows(title); }
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.port()); }
  QString shownOrigin() const { return QStringLiteral("127.0.0.1:%1").arg(server_.port()); }
  // The targets of the requests for `path`, as sent.
  QList<QByteArray> targetsOf(const QByteArray& path) const {
    QList<QByteArray> targets;
    for (const auto& request : server_.requests()) {
      if (request.path == path) targets.append(request.target);
    }
    return targets;
  }
  varnel::browser::OmniboxField* field() { return live_.page().toolbar()->field(); }
  void typeIntoTheField(const QString& text) {
    field()->setFocus();
    field()->selectAll();
    QTest::keyClicks(field(), text);
    QTest::keyClick(field(), Qt::Key_Return);
  }
  QAbstractButton* backButton() {
    for (auto* button : live_.page().toolbar()->findChildren<QAbstractButton*>()) {
      if (button->accessibleName() == QStringLiteral("Back")) return button;
    }
    return nullptr;
  }
  bool showsHome() {
    return QTest::qWaitFor(
        [&] {
          return active().url == QStringLiteral("varnel://home") &&
                 live_.page().currentPage()->objectName() == QStringLiteral("home-page");
        },
        test::kEventWaitMs);
  }

  QTemporaryDir home_;
  test::FakeHttpServer server_;
  test::LiveBrowserPage live_{home_.path(), server_.url(QStringLiteral("/feed"))};
};

// An address with spaces, typed or pasted, opens with its spaces encoded, as browsers send it.
TEST_F(TypedAddressesTest, AddressesTypedOrPastedWithSpacesOpenWithTheirSpacesEncoded) {
  server_.route("GET", "/My%20Doc.html", titledPage("My Doc"));
  open();
  typeIntoTheField(origin() + QStringLiteral("/My Doc.html"));
  ASSERT_TRUE(activeShows(QStringLiteral("My Doc")));
  EXPECT_EQ(active().url, origin() + QStringLiteral("/My%20Doc.html"));
  EXPECT_EQ(targetsOf("/My%20Doc.html"), QList<QByteArray>{"/My%20Doc.html"});

  // Pasted as a file manager or a document holds it: no scheme, a port, a line break at the end. With a word
  // after a space it could as well be a search that would carry the address: Enter asks, and Down then Enter
  // opens it.
  QApplication::clipboard()->setText(shownOrigin() + QStringLiteral("/My Doc.html\n"));
  field()->setFocus();
  field()->selectAll();
  QTest::keySequence(field(), QKeySequence::Paste);
  QTest::keyClick(field(), Qt::Key_Return);
  ASSERT_TRUE(live_.page().toolbar()->note());
  EXPECT_EQ(live_.page().toolbar()->note()->text, QStringLiteral("Choose Open or Search"));
  EXPECT_EQ(targetsOf("/My%20Doc.html").size(), 1);
  QTest::keyClick(field(), Qt::Key_Down);
  QTest::keyClick(field(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return targetsOf("/My%20Doc.html").size() == 2; }, test::kEventWaitMs));
  EXPECT_EQ(targetsOf("/My%20Doc.html"), (QList<QByteArray>{"/My%20Doc.html", "/My%20Doc.html"}));
  ASSERT_TRUE(activeShows(QStringLiteral("My Doc")));
  EXPECT_EQ(active().url, origin() + QStringLiteral("/My%20Doc.html"));
  // The space is shown escaped, so the field never shows two addresses as one.
  EXPECT_EQ(field()->text(), shownOrigin() + QStringLiteral("/My%20Doc.html"));
}

// A local address with its query or fragment right after the port opens on this machine, and so does an
// http address written without its slashes, spaces and all, or with a backslash in its query: none of it
// goes to a search engine.
TEST_F(TypedAddressesTest, ALocalAddressWithAQueryOrWithoutSlashesOpensOnThisMachine) {
  server_.route("GET", "/", titledPage("Local"));
  server_.route("GET", "/a%20b", titledPage("Spaced"));
  open();
  typeIntoTheField(shownOrigin() + QStringLiteral("?token=s3cret"));
  ASSERT_TRUE(activeShows(QStringLiteral("Local")));
  EXPECT_EQ(targetsOf("/"), QList<QByteArray>{"/?token=s3cret"});

  typeIntoTheField(QStringLiteral("http:") + shownOrigin() + QStringLiteral("/a b"));
  ASSERT_TRUE(activeShows(QStringLiteral("Spaced")));
  EXPECT_EQ(active().url, origin() + QStringLiteral("/a%20b"));
  EXPECT_EQ(targetsOf("/a%20b"), QList<QByteArray>{"/a%20b"});

  // A backslash in the query stays in it, escaped, and the host parser's short form of an IP address
  // names this machine.
  server_.route("GET", "/open", titledPage("Opened"));
  server_.route("GET", "/short", titledPage("Short"));
  typeIntoTheField(shownOrigin() + QStringLiteral("/open?file=C:\\Users\\alice\\tax.pdf"));
  ASSERT_TRUE(activeShows(QStringLiteral("Opened")));
  EXPECT_EQ(targetsOf("/open"), QList<QByteArray>{"/open?file=C:%5CUsers%5Calice%5Ctax.pdf"});
  typeIntoTheField(QStringLiteral("127.1:%1/short?token=s3cret").arg(server_.port()));
  ASSERT_TRUE(activeShows(QStringLiteral("Short")));
  EXPECT_EQ(active().url, origin() + QStringLiteral("/short?token=s3cret"));
  EXPECT_EQ(test::runTask(live_.container().read(varnel::app::localStoreProvider)->loadRecentSearches()),
            QStringList());
}

// The field and the tab's tooltip show a path in its own letters; what could mislead stays escaped.
// Submitting the field as it reads loads the same bytes again, and what is stored stays encoded.
TEST_F(TypedAddressesTest, ReadablePathsShowInTheFieldAndTooltipAndLoadTheSameBytes) {
  struct Case {
    QByteArray path;
    const char* title;
    QString shown;
  };
  const Case cases[] = {
      {"/v/caf%C3%A9.html", "Cafe", QStringLiteral("/v/café.html")},
      {"/wiki/%E0%A4%AD%E0%A4%BE%E0%A4%B0%E0%A4%A4", "Bharat", QStringLiteral("/wiki/भारत")},
      {"/%D0%BA%D0%BE%D1%82/%E2%80%AEfdp.exe%E2%88%95x", "Spoof",
       QStringLiteral("/кот/%E2%80%AEfdp.exe%E2%88%95x")},
  };
  for (const Case& c : cases) server_.route("GET", c.path, titledPage(c.title));
  auto& browser = open();
  // History keeps each address as the engine sent it. A visit counts once its page has stayed a moment,
  // so each page is left only after it is stored: the next load would otherwise cancel its visit.
  const auto store = live_.container().read(varnel::app::localStoreProvider);
  const auto stored = [&](const QString& address) {
    const QList<varnel::HistoryEntry> history = test::runTask(store->loadHistory());
    return std::ranges::any_of(history,
                               [&](const varnel::HistoryEntry& entry) { return entry.url == address; });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const QString address = origin() + QString::fromLatin1(c.path);
    typeIntoTheField(address);
    ASSERT_TRUE(activeShows(QString::fromLatin1(c.title)));
    EXPECT_EQ(active().url, address);
    // Letters no installed font draws would be boxes that take the host with them: the field and the
    // tooltip keep their escapes.
    const QList<uint> letters = c.shown.toUcs4();
    const auto shownIn = [&](const QFontMetrics& metrics) {
      return std::ranges::all_of(letters, [&](uint letter) { return metrics.inFontUcs4(letter); })
                 ? c.shown
                 : QString::fromLatin1(c.path);
    };
    const QString inField = shownIn(field()->fontMetrics());
    browser.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field()->hasFocus(); }, test::kEventWaitMs));
    EXPECT_EQ(field()->text(), shownOrigin() + inField);
    auto* tile = browser.findChild<QWidget*>(QStringLiteral("tab-") + active().tabId);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(
        test::shownToolTip(tile->toolTip()).contains(origin() + shownIn(QFontMetrics(QToolTip::font()))))
        << tile->toolTip().toStdString();

    field()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(field()->text(), origin() + inField);
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return targetsOf(c.path).size() == 2; }, test::kEventWaitMs));
    EXPECT_EQ(targetsOf(c.path), (QList<QByteArray>{c.path, c.path}));
    ASSERT_TRUE(activeShows(QString::fromLatin1(c.title)));
    EXPECT_EQ(active().url, address);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored(address); }, test::kEventWaitMs));
  }
}

// Back from a page reached from the home page goes back to it: a failed address typed in a new tab, and a
// search typed on the home page.
TEST_F(TypedAddressesTest, BackFromAPageReachedFromTheHomePageReturnsToIt) {
  server_.route("GET", "/search", titledPage("Results"));
  const varnel::services::OlvekCloudOriginOverride cloud{QUrl(origin())};
  auto& browser = open();
  live_.press(QKeySequence(Qt::CTRL | Qt::Key_T));
  ASSERT_TRUE(QTest::qWaitFor([&] { return live_.tabs().state().tabs.size() == 2 && field()->hasFocus(); },
                              test::kEventWaitMs));
  const QString id = active().tabId;
  QTest::keyClicks(field(), QStringLiteral("127.0.0.1:1/nothing"));
  QTest::keyClick(field(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return browser.viewFor(id) && browser.viewFor(id)->error().has_value(); },
                              30000));
  QAbstractButton* back = backButton();
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isEnabled());
  live_.press(QKeySequence(Qt::ALT | Qt::Key_Left));
  ASSERT_TRUE(showsHome());
  EXPECT_EQ(active().tabId, id);
  EXPECT_FALSE(back->isEnabled());

  auto* search = browser.findChild<QLineEdit*>(QStringLiteral("home-search-input"));
  ASSERT_NE(search, nullptr);
  search->setFocus();
  QTest::keyClicks(search, QStringLiteral("two words"));
  QTest::keyClick(search, Qt::Key_Return);
  ASSERT_TRUE(activeShows(QStringLiteral("Results")));
  EXPECT_EQ(targetsOf("/search"), QList<QByteArray>{"/search?q=two%20words"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return back->isEnabled(); }, test::kEventWaitMs));
  QTest::mouseClick(back, Qt::LeftButton);
  ASSERT_TRUE(showsHome());
  EXPECT_EQ(active().tabId, id);
  EXPECT_EQ(targetsOf("/search").size(), 1);
}

}  // namespace
