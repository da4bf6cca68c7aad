/*
 * Checks how a watched page is read from the user's open tabs, and when it is fetched instead. The
 * observer gets a watch, a list of tabs and two callbacks: one runs a script in a tab, the other
 * fetches the page. Probe supplies both callbacks and records their use, so a test can tell which
 * path was taken and which tab was asked. The script's answer is JSON holding either the page's
 * address and markup or an error.
 */
#include "varnel/browser/tab_watch_observer.h"
#include "foundation/errors.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace {

using varnel::BrowserTab;
using varnel::browser::TabWatchObserver;
using namespace varnel::services;
using test::runTask;

const QString kUrl = QStringLiteral("https://shop.test/phone");

BrowserTab tab(const QString& id, const QString& url, bool isPrivate = false, bool loading = false) {
  BrowserTab tab;
  tab.tabId = id;
  tab.url = url;
  tab.isPrivate = isPrivate;
  tab.isLoading = loading;
  return tab;
}

AutomationRef<AutomationWatch> watch() {
  AutomationWatch watch;
  watch.id = QStringLiteral("w");
  watch.name = QStringLiteral("Phone");
  watch.url = kUrl;
  watch.selector = QStringLiteral("#price");
  return std::make_shared<const AutomationWatch>(watch);
}

// The callbacks it hands out point back to it, so a Probe has to outlive the observation. While
// answer is empty, the script counts as having returned nothing.
struct Probe {
  QStringList tabsAsked;
  QString script;
  int fetched = 0;
  std::optional<QString> answer;

  TabWatchObserver::Evaluate evaluate() {
    return [this](QString tabId, QString text) -> QCoro::Task<std::optional<QString>> {
      tabsAsked.append(tabId);
      script = text;
      co_return answer;
    };
  }
  TabWatchObserver::Fetch fetch() {
    return [this](AutomationRef<AutomationWatch>) -> QCoro::Task<PageObservation> {
      ++fetched;
      co_return PageObservation{QStringLiteral("fetched"), std::nullopt, std::nullopt, std::nullopt};
    };
  }
  // The fetch offered here succeeds, so an observer that fell back to it after a bad tab reading
  // would give "(read)" and not an error.
  QString failure(QList<BrowserTab> tabs) {
    try {
      runTask(TabWatchObserver::observe(watch(), std::move(tabs), evaluate(), fetch()));
    } catch (const foundation::StateError& error) {
      return error.message();
    }
    return QStringLiteral("(read)");
  }
};

TEST(TabWatchObserver, ReadsTheFirstRegularLoadedTabThatShowsTheWatchedPage) {
  Probe probe;
  probe.answer = QStringLiteral(
      R"({"url":"https://shop.test/phone","html":"<meta name=price content=\"₹ 499\"><b>In stock</b>"})");
  // The first three tabs must each be passed over, for being private, still loading, or at an
  // address with an extra query. "second" would also fit, so asking only "open" shows that the
  // list order decides.
  const QList<BrowserTab> tabs = {tab(QStringLiteral("private"), kUrl, true),
                                  tab(QStringLiteral("loading"), kUrl, false, true),
                                  tab(QStringLiteral("other"), kUrl + QStringLiteral("?x=1")),
                                  tab(QStringLiteral("open"), kUrl), tab(QStringLiteral("second"), kUrl)};
  const PageObservation page =
      runTask(TabWatchObserver::observe(watch(), tabs, probe.evaluate(), probe.fetch()));
  EXPECT_EQ(probe.tabsAsked, QStringList({"open"}));
  // The price comes from the meta tag, "₹ 499" read as 499, while the text keeps only the words
  // between the tags.
  EXPECT_EQ(page.price, 499);
  EXPECT_EQ(page.text, QStringLiteral("In stock"));
  EXPECT_TRUE(probe.script.contains(QStringLiteral("const selector = \"#price\";")));
  EXPECT_EQ(probe.fetched, 0);

  // With just the private and the loading tab left, no tab can be read and the count of fetches
  // goes from 0 to 1.
  runTask(TabWatchObserver::observe(watch(), {tabs[0], tabs[1]}, probe.evaluate(), probe.fetch()));
  EXPECT_EQ(probe.fetched, 1);
}

// The watch and the tab hold the address as the web engine reports it, the page reads it back as it spells
// it: a page at an address written with lower-case escapes or a stray "%" is read from its tab.
TEST(TabWatchObserver, APageSpellingItsAddressOtherwiseThanTheEngineIsReadFromItsTab) {
  // Each pair is the engine's spelling, then the page's: lower-case hex digits, a bare "%" for
  // "%25", and "%7e%41" for "~A".
  const std::pair<const char*, const char*> addresses[] = {
      {"https://shop.test/v/caf%C3%A9.html", "https://shop.test/v/caf%c3%a9.html"},
      {"https://shop.test/v/75%25off.html", "https://shop.test/v/75%off.html"},
      {"https://shop.test/q?x=~A", "https://shop.test/q?x=%7e%41"},
  };
  for (const auto& [engine, page] : addresses) {
    AutomationWatch watched = *watch();
    watched.url = QString::fromUtf8(engine);
    Probe probe;
    // A single arg() call does not scan the inserted text again, so the percent signs in the
    // address survive.
    probe.answer = QStringLiteral(R"({"url":"%1","html":"<b>In stock</b>"})").arg(QString::fromUtf8(page));
    const PageObservation read = runTask(TabWatchObserver::observe(
        std::make_shared<const AutomationWatch>(watched), {tab(QStringLiteral("open"), watched.url)},
        probe.evaluate(), probe.fetch()));
    EXPECT_EQ(probe.tabsAsked, QStringList({"open"})) << page;
    EXPECT_EQ(read.text, QStringLiteral("In stock")) << page;
    EXPECT_EQ(probe.fetched, 0) << page;
  }
}

TEST(TabWatchObserver, TheScriptsErrorsAndAMovedPageFailTheCheck) {
  Probe probe;
  const QList<BrowserTab> tabs = {tab(QStringLiteral("open"), kUrl)};
  probe.answer = QStringLiteral(R"({"error":"Invalid saved selector."})");
  EXPECT_EQ(probe.failure(tabs), QStringLiteral("Invalid saved selector."));
  probe.answer = QStringLiteral(R"({"url":"https://shop.test/login","html":"x"})");
  EXPECT_EQ(probe.failure(tabs), QStringLiteral("The watched page changed during observation."));
  // No answer at all is reported in the same words as a page that moved to another address.
  probe.answer.reset();
  EXPECT_EQ(probe.failure(tabs), QStringLiteral("The watched page changed during observation."));
}

}  // namespace
