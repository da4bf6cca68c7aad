/*
 * Checks the rules the browser page decides by, each as a plain call with values in and a value
 * out, so no page or window is built. A BrowserState object carries the live tabs and the closed
 * addresses from call to call, while tab cycling, the find script and the back steps are static
 * functions of their arguments. The helpers tab() and strip() build the input states.
 */
#include "varnel/browser/back_cascade.h"
#include "varnel/browser/browser_state.h"

#include <gtest/gtest.h>

namespace {

using varnel::BrowserTab;
using varnel::browser::BackCascade;
using varnel::browser::BrowserState;
using varnel::browser::TabManagerState;

BrowserTab tab(const QString& id, const QString& url, bool isPrivate = false) {
  BrowserTab t;
  t.tabId = id;
  t.url = url;
  t.isPrivate = isPrivate;
  return t;
}

// The active id is passed on as given and is not checked against the tabs; nullopt stands for a
// strip with no active tab.
TabManagerState strip(QList<BrowserTab> tabs, std::optional<QString> active) {
  TabManagerState state;
  state.tabs = std::move(tabs);
  state.activeTabId = std::move(active);
  return state;
}

TEST(BrowserStateTest, TabsBecomeLiveWhenActiveOnAWebPageAndLeaveOnlyWhenClosed) {
  BrowserState state;
  const auto a = tab("a", "https://a.example/");
  const auto b = tab("b", "");
  const auto c = tab("c", "varnel://search?q=x");
  state.updateLiveTabs(strip({a, b, c}, "b"));
  EXPECT_TRUE(state.liveTabIds().isEmpty());
  state.updateLiveTabs(strip({a, b, c}, "c"));
  EXPECT_TRUE(state.liveTabIds().isEmpty());
  state.updateLiveTabs(strip({a, b, c}, "a"));
  EXPECT_EQ(state.liveTabIds(), QStringList{"a"});
  // Going home or switching away keeps the tab live.
  state.updateLiveTabs(strip({tab("a", "varnel://home"), b, c}, "b"));
  EXPECT_EQ(state.liveTabIds(), QStringList{"a"});
  // The strip no longer holds a, and that alone takes it off the live list.
  state.updateLiveTabs(strip({b, c}, "b"));
  EXPECT_TRUE(state.liveTabIds().isEmpty());
}

// Closed addresses work as a stack, and taking one removes it. Of the four tabs closed here, 2 is
// private and 3 has no address, so 4 comes back first, then 1, then nothing.
TEST(BrowserStateTest, ClosedRegularTabsReopenNewestFirstAndPrivateOnesAreNotKept) {
  BrowserState state;
  state.rememberClosed(tab("1", "https://one.example/"));
  state.rememberClosed(tab("2", "https://secret.example/", true));
  state.rememberClosed(tab("3", ""));
  state.rememberClosed(tab("4", "https://two.example/"));
  EXPECT_EQ(state.takeClosed(), QStringLiteral("https://two.example/"));
  EXPECT_EQ(state.takeClosed(), QStringLiteral("https://one.example/"));
  EXPECT_EQ(state.takeClosed(), std::nullopt);
  // A restored tab is titled by the host of its address until something better is known, and by a
  // fixed word when there is no host to read. A punycode host keeps its xn-- form.
  EXPECT_EQ(BrowserState::restoredTitle(QStringLiteral("https://two.example/x")),
            QStringLiteral("two.example"));
  EXPECT_EQ(BrowserState::restoredTitle(QStringLiteral("not a url")), QStringLiteral("Restored"));
  EXPECT_EQ(BrowserState::restoredTitle(QStringLiteral("http://xn--80ak6aa92e.com/")),
            QStringLiteral("xn--80ak6aa92e.com"));
}

TEST(BrowserStateTest, TabShortcutsWrapAndStayWithinTheStrip) {
  const auto three = strip({tab("a", ""), tab("b", ""), tab("c", "")}, "c");
  // From c, the last of three, one step forward wraps round to a, and one step back gives b.
  EXPECT_EQ(BrowserState::cycledTab(three, 1), QStringLiteral("a"));
  EXPECT_EQ(BrowserState::cycledTab(three, -1), QStringLiteral("b"));
  // With a single tab, or with no active tab to count from, there is nowhere to go and the answer
  // is nullopt.
  EXPECT_EQ(BrowserState::cycledTab(strip({tab("a", "")}, "a"), 1), std::nullopt);
  EXPECT_EQ(BrowserState::cycledTab(strip({tab("a", ""), tab("b", "")}, std::nullopt), 1), std::nullopt);
  // Shortcut 9 means the last tab, however few there are, so it gives c here. The number 5 is
  // taken literally and finds nothing in a strip of three.
  EXPECT_EQ(BrowserState::tabAtShortcut(three, 9), QStringLiteral("c"));
  EXPECT_EQ(BrowserState::tabAtShortcut(three, 2), QStringLiteral("b"));
  EXPECT_EQ(BrowserState::tabAtShortcut(three, 5), std::nullopt);
}

// Quotes, backslashes and line breaks in the query must be escaped, or they would end the script's
// string early. The spaces at both ends stay part of the search. The flag turns into the third
// argument of window.find, which means backwards: true gives false there.
TEST(BrowserStateTest, FindScriptCarriesTheQueryAsAJsonLiteral) {
  EXPECT_EQ(BrowserState::findScript(QStringLiteral(" a\"b\\c\nd "), true),
            QStringLiteral(R"(window.find(" a\"b\\c\nd ", false, false, true, false, false, false))"));
  EXPECT_EQ(BrowserState::findScript(QStringLiteral("x"), false),
            QStringLiteral(R"(window.find("x", false, true, true, false, false, false))"));
}

TEST(BackCascadeTest, InnermostThingClosesFirst) {
  using Step = BackCascade::Step;
  // With all five facts true, clearing them one by one uncovers the next step in rank. Going back
  // comes only after everything open has closed, and without an active tab only leaving the app
  // remains.
  BackCascade::Facts all{true, true, true, true, true};
  EXPECT_EQ(BackCascade::firstStep(all), Step::unfocus);
  all.textFocused = false;
  EXPECT_EQ(BackCascade::firstStep(all), Step::closeFindBar);
  all.findBarOpen = false;
  EXPECT_EQ(BackCascade::firstStep(all), Step::closeAssistant);
  all.assistantOpen = false;
  EXPECT_EQ(BackCascade::firstStep(all), Step::closeDevTools);
  all.devToolsOpen = false;
  EXPECT_EQ(BackCascade::firstStep(all), Step::goBack);
  all.hasActiveTab = false;
  EXPECT_EQ(BackCascade::firstStep(all), Step::exitApp);

  using After = BackCascade::AfterBack;
  EXPECT_EQ(BackCascade::afterNothingToGoBackTo(QStringLiteral("https://a.example/"), 1), After::showHome);
  EXPECT_EQ(BackCascade::afterNothingToGoBackTo(QStringLiteral("varnel://home"), 2), After::closeTab);
  EXPECT_EQ(BackCascade::afterNothingToGoBackTo(QString(), 1), After::exitApp);
}

// A tab's own pages come first, then the home page its view began from, then the tab that opened it.
TEST(BackCascadeTest, BackLeadsThroughTheTabsPagesToHomeOrItsOpener) {
  using Target = BackCascade::Target;
  // Each row after the first drops one more reason to go somewhere. The first row has every flag
  // set, yet atHome alone turns the answer to none.
  const std::pair<BackCascade::Tab, Target> cases[] = {
      {{.atHome = true, .pageBehind = true, .leftHome = true, .hasOpener = true}, Target::none},
      {{.pageBehind = true, .leftHome = true, .hasOpener = true}, Target::page},
      {{.leftHome = true, .hasOpener = true}, Target::home},
      {{.leftHome = true}, Target::home},
      {{.hasOpener = true}, Target::opener},
      {{}, Target::none},
  };
  for (const auto& [tab, target] : cases) {
    EXPECT_EQ(BackCascade::target(tab), target)
        << tab.atHome << tab.pageBehind << tab.leftHome << tab.hasOpener;
  }
}

}  // namespace
