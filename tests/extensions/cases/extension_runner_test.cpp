/*
 * Covers which hosts a site pattern matches, which extension scripts run in a tab's document and
 * in what order, and the text of the scripts sent there. The fixture plays both the installed list
 * and the page: the runner fetches the list, sends a claim script that is answered with false or a
 * number, and then sends the extension's script to a numbered world. The fixture records each
 * script that arrives and counts those still running. A load has to be started before its end is
 * reported, otherwise nothing runs.
 */
#include "varnel/browser/extension_runner.h"
#include "event_wait.h"
#include "foundation/async/sleep.h"
#include "foundation/async/timer_source.h"
#include "varnel/browser/extension_site_pattern.h"

#include <QList>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using varnel::ExtensionManifest;
using varnel::VarnelExtension;
using varnel::browser::ExtensionRunner;
using varnel::browser::ExtensionSitePattern;

TEST(ExtensionSitePattern, NamesEverySiteOneHostOrAHostWithItsSubdomainsAndNothingElse) {
  // Case and surrounding spaces do not count, and an http or https address is cut down to its
  // host. "*.example.com" covers example.com and a.b.example.com but not notexample.com, because
  // the part before the host must end in a dot. A port, a query, another scheme or a star in any
  // other place makes the pattern match nothing here.
  const struct {
    const char* pattern;
    const char* host;
    bool matches;
  } cases[] = {
      {"*", "anything.example", true},
      {"example.com", "example.com", true},
      {"Example.COM", "example.com", true},
      {"example.com", "www.example.com", false},
      {"example.com", "badexample.com", false},
      {"*.example.com", "example.com", true},
      {"*.example.com", "a.b.example.com", true},
      {"*.example.com", "notexample.com", false},
      {"https://example.com/some/path", "example.com", true},
      {"HTTP://example.com", "example.com", true},
      {"  127.0.0.1  ", "127.0.0.1", true},
      {"example.com:8080", "example.com", false},
      {"example.com?x=1", "example.com", false},
      {"ftp://example.com", "example.com", false},
      {"exa*mple.com", "example.com", false},
      {"*example.com", "example.com", false},
      {"", "example.com", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtensionSitePattern(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.host)),
              c.matches)
        << c.pattern << " on " << c.host;
  }
  // The host comes out in lower case and without the port, ready to compare with a pattern.
  EXPECT_EQ(ExtensionSitePattern::pageHost(QStringLiteral("https://WWW.Example.com:8443/a?b")),
            "www.example.com");
  // Addresses without a web host give no value at all, not an empty host.
  EXPECT_EQ(ExtensionSitePattern::pageHost(QStringLiteral("file:///etc/passwd")), std::nullopt);
  EXPECT_EQ(ExtensionSitePattern::pageHost(QStringLiteral("about:blank")), std::nullopt);
}

// A script of nullopt means the manifest declares none, which is a different case from a script
// that is only spaces; the runner has to pass over both.
VarnelExtension extension(const QString& id, const QStringList& patterns, bool enabled = true,
                          std::optional<QString> script = QStringLiteral("run();")) {
  return VarnelExtension{
      .manifest =
          ExtensionManifest{.id = id, .hostPermissions = patterns, .contentScript = std::move(script)},
      .enabled = enabled,
  };
}

// Records which extension scripts reached the page, by the marker each script carries, and the world each
// ran in. The app's world remembers which extensions it let run in the document shown now, in their order.
class ExtensionRunnerTest : public ::testing::Test {
 protected:
  // The 200 ms is how long the runner waits for one script before it goes on to the next.
  ExtensionRunnerTest()
      : runner_([this]() -> QCoro::Task<QList<VarnelExtension>> { return installed(); }, 200ms) {}

  // A copy: QCoro moves from a non-const lvalue handed to co_return.
  QCoro::Task<QList<VarnelExtension>> installed() {
    QList<VarnelExtension> list = installed_;
    co_return list;
  }

  ExtensionRunner::Page page() {
    return {[this](QString script) { return claim(std::move(script)); },
            [this](QString script, int world) { return runScript(std::move(script), world); }};
  }
  // Plays the page's side of a claim. A claim text already seen in this document is answered with
  // false, a new one with its position, so the first gets 0 and the second 1. This works because
  // the same extension on the same host yields the same claim text.
  QCoro::Task<nlohmann::ordered_json> claim(QString script) {
    if (claimed_.contains(script)) co_return false;
    claimed_.append(script);
    co_return claimed_.size() - 1;
  }
  QCoro::Task<void> runScript(QString script, int world) {
    ++running_;
    // Cuts the extension's own text out of the wrapper that pageScript puts around it. The last
    // closing line is searched for, so the same characters inside a script would not cut it short.
    // A change to the wrapper's text has to be followed in both markers.
    const QString opening = QStringLiteral("(function () {\n");
    const qsizetype start = script.indexOf(opening) + opening.size();
    ran_.append(script.mid(start, script.lastIndexOf(u"\n}).call(this);") - start));
    worlds_.append(world);
    // Words in a script choose its behaviour: "slow" takes 1 s, far over the runner's 200 ms, and
    // "wait" takes 30 ms, well within it.
    if (script.contains(u"slow")) co_await foundation::async::sleep(1s);
    if (script.contains(u"wait")) co_await foundation::async::sleep(30ms);
    // Counted down before the throw, so a failing script does not keep settled() waiting until its
    // time is up.
    --running_;
    if (script.contains(u"fail")) throw std::runtime_error("page error");
  }
  void load(const QString& tab, const QString& url, bool isPrivate = false) {
    runner_.loadStarted(tab);
    runner_.loadFinished(tab, url, isPrivate, page());
  }
  // Says only that no script is running at this moment. The count is also 0 before the first
  // script and between two of them, which is why tests that expect nothing further wait a little
  // longer as well.
  bool settled() {
    return QTest::qWaitFor([&] { return running_ == 0; }, test::kEventWaitMs);
  }

  // A new document forgets what ran in the last one.
  void newDocument() { claimed_.clear(); }

  QList<VarnelExtension> installed_;
  QStringList claimed_;
  QStringList ran_;
  QList<int> worlds_;
  int running_ = 0;
  // Declared last and so destroyed first, while the members its callbacks use still exist.
  ExtensionRunner runner_;
};

TEST_F(ExtensionRunnerTest, RunsTheEnabledMatchingScriptsInListOrderAndAFailureStopsNoOther) {
  // Only a, slow and b may run. The others are off, meant for another host, blank or without a
  // script, and b gets in by its second pattern.
  installed_ = {
      extension("a", {"*"}, true, QStringLiteral("a fail")),
      extension("off", {"*"}, false, QStringLiteral("off")),
      extension("other", {"other.example"}, true, QStringLiteral("other")),
      extension("blank", {"*"}, true, QStringLiteral("   ")),
      extension("none", {"*"}, true, std::nullopt),
      extension("slow", {"*.page.example"}, true, QStringLiteral("slow")),
      extension("b", {"nothing", "https://page.example/path"}, true, QStringLiteral("b")),
  };
  // In place before the load, so that the time limit and the slow script's sleep pass only when
  // the test advances them.
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride useTimers(timers);
  load(QStringLiteral("t"), QStringLiteral("https://page.example/article"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran_.size() == 2; }, test::kEventWaitMs));
  // The slow one runs out of its time long before it would have finished, and the next one runs.
  timers.advance(200ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran_.size() == 3; }, test::kEventWaitMs));
  EXPECT_EQ(ran_, (QStringList{"a fail", "slow", "b"}));
  EXPECT_EQ(running_, 1) << "the slow one is still running";
  // Brings the fake time to 1.2 s, past the slow script's 1 s, so it ends while the fixture and
  // the timers still exist.
  timers.advance(1s);
  ASSERT_TRUE(settled());
}

TEST_F(ExtensionRunnerTest, NothingRunsInPrivateTabsOnOtherAddressesOrWithoutAStartedLoad) {
  installed_ = {extension("a", {"*"})};
  load(QStringLiteral("private"), QStringLiteral("https://page.example/"), true);
  load(QStringLiteral("file"), QStringLiteral("file:///home/user/page.html"));
  load(QStringLiteral("blank"), QStringLiteral("about:blank"));
  runner_.loadFinished(QStringLiteral("never-started"), QStringLiteral("https://page.example/"), false,
                       page());
  // Nothing signals that a script was left out, so a wrong run gets 50 ms to show itself.
  QTest::qWait(50);
  EXPECT_TRUE(ran_.isEmpty());
}

TEST_F(ExtensionRunnerTest, EachLoadRunsOnceAndANewLoadStopsWhatIsLeftOfTheLast) {
  installed_ = {extension("first", {"*"}, true, QStringLiteral("wait first")),
                extension("second", {"*"}, true, QStringLiteral("second"))};
  runner_.loadStarted(QStringLiteral("t"));
  runner_.loadFinished(QStringLiteral("t"), QStringLiteral("https://page.example/"), false, page());
  // A failed load reports its end twice.
  runner_.loadFinished(QStringLiteral("t"), QStringLiteral("https://page.example/"), false, page());
  // The first script is in its 30 ms wait at this point. It runs to its end, but the second one is
  // no longer sent.
  runner_.loadStarted(QStringLiteral("t"));
  ASSERT_TRUE(settled());
  QTest::qWait(50);
  EXPECT_EQ(ran_, QStringList{"wait first"});
}

// A download link starts a load that ends on the document already shown.
TEST_F(ExtensionRunnerTest, ALoadThatEndsOnTheSameDocumentRunsOnlyWhatHasNotRunThere) {
  installed_ = {extension("first", {"*"}, true, QStringLiteral("wait first")),
                extension("second", {"*"}, true, QStringLiteral("second"))};
  load(QStringLiteral("t"), QStringLiteral("https://page.example/"));
  // The click comes while the first one still runs: the second has not run yet.
  load(QStringLiteral("t"), QStringLiteral("https://page.example/"));
  ASSERT_TRUE(settled());
  QTest::qWait(50);
  // The second load's claim for the first extension is answered with false, so that script is not
  // repeated and only the second one is added.
  EXPECT_EQ(ran_, (QStringList{"wait first", "second"}));

  load(QStringLiteral("t"), QStringLiteral("https://page.example/"));
  ASSERT_TRUE(settled());
  QTest::qWait(50);
  EXPECT_EQ(ran_.size(), 2);

  newDocument();
  load(QStringLiteral("t"), QStringLiteral("https://page.example/next"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran_.size() == 4; }, test::kEventWaitMs));
  EXPECT_EQ(ran_, (QStringList{"wait first", "second", "wait first", "second"}));
  EXPECT_EQ(worlds_, (QList<int>{0, 1, 0, 1})) << "each of a document's extensions has a world of its own";
}

TEST_F(ExtensionRunnerTest, ADocumentRunsNoMoreExtensionsThanItHasWorlds) {
  // Runs one past the limit, so there are kWorldsPerPage + 1 extensions, numbered from 0.
  for (int i = 0; i <= ExtensionRunner::kWorldsPerPage; ++i) {
    installed_.append(extension(QString::number(i), {"*"}, true, QStringLiteral("run %1").arg(i)));
  }
  load(QStringLiteral("t"), QStringLiteral("https://page.example/"));
  // Every extension makes its claim, also the one too many. Its answer is kWorldsPerPage, one
  // above the highest world, and its script is not sent.
  ASSERT_TRUE(QTest::qWaitFor([&] { return claimed_.size() == installed_.size(); }, test::kEventWaitMs));
  ASSERT_TRUE(settled());
  ASSERT_EQ(ran_.size(), ExtensionRunner::kWorldsPerPage);
  EXPECT_EQ(ran_.last(), QStringLiteral("run %1").arg(ExtensionRunner::kWorldsPerPage - 1));
  EXPECT_EQ(worlds_.last(), ExtensionRunner::kWorldsPerPage - 1);
}

TEST_F(ExtensionRunnerTest, TheScriptSentIsGuardedByTheHostItWasChosenFor) {
  const QString sent = ExtensionRunner::pageScript(QStringLiteral("doIt();"), QStringLiteral("page.example"));
  // The host check stands first, so if the tab has moved to another host by the time the script
  // arrives, it throws before any of the extension's lines run.
  EXPECT_TRUE(sent.startsWith(
      QStringLiteral("'use strict'; if (location.hostname !== \"page.example\") { throw new Error(")));
  EXPECT_TRUE(sent.contains(QStringLiteral("\ndoIt();\n")));
  // In a browser, location.hostname gives an IPv6 address in brackets, so ::1 has to be compared
  // as [::1].
  for (const QString& script : {ExtensionRunner::pageScript(QStringLiteral("x"), QStringLiteral("::1")),
                                ExtensionRunner::claimScript(QStringLiteral("id"), QStringLiteral("::1"))}) {
    EXPECT_TRUE(script.contains(u"\"[::1]\"")) << script.toStdString();
  }
  // Quotes in a host or an id are escaped, so they stay inside the string literal they are placed
  // in. A single quote needs no escape between double quotes.
  EXPECT_TRUE(
      ExtensionRunner::pageScript(QStringLiteral("x"), QStringLiteral("a\"b")).contains(u"\"a\\\"b\""));
  EXPECT_TRUE(ExtensionRunner::claimScript(QStringLiteral("user.'1\""), QStringLiteral("page.example"))
                  .contains(u"(\"user.'1\\\"\", \"page.example\")"));
}

}  // namespace
