#include "event_wait.h"
#include "fake_http_server.h"
#include "fake_olvek_cloud.h"
#include "foundation/errors.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "live_browser_page.h"
#include "run_task.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent_tools/browser_agent_tools.h"
#include "varnel/browser/assistant/agent_chat_link.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/download_notifier.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel_platform/fake_known_folders.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace test {
namespace {

using namespace Qt::StringLiterals;

// A page taller than the window, and a button that never becomes usable.
const QByteArray kPage = R"(<html><head><title>Long</title></head><body style='margin:0'>
<div style='height:4000px'>Top of a long page</div>
<button disabled>Later</button></body></html>)";

QList<QByteArray> plannerReply(const foundation::Json& reply) {
  const foundation::Json event{{"content", reply.dump()}};
  return {sseEvent(QByteArray::fromStdString(event.dump()), "token")};
}

// A phone whose page shows its storage and colour, an add button, and a cart that lists one line per
// click a moment later. The click count is kept in the page, where the isolated world can read it.
const QByteArray kShop = R"(<html><head><title>Phone 15 Pro</title></head><body><main>
<h1 id='productTitle'>Phone 15 Pro 256GB Black</h1><span data-testid='price'>Rs. 1,29,900</span>
<div>In stock</div><button id='add'>Add to cart</button></main>
<div id='drawer'><div data-testid='cart'></div></div><script>
document.getElementById('add').addEventListener('click', () => {
  document.body.dataset.clicks = String(Number(document.body.dataset.clicks || 0) + 1);
  setTimeout(() => { document.querySelector('[data-testid="cart"]').insertAdjacentHTML('beforeend',
    '<div data-cart-item>Phone 15 Pro 256GB Black, Qty: 1</div>'); }, 300);
});
</script></body></html>)";

QByteArray hotel(const char* name, const char* text) {
  return QByteArray("<html><head><title>") + name + "</title></head><body><h1>" + name + "</h1><p>" + text +
         "</p></body></html>";
}

foundation::Json done(const char* summary) {
  return {{"action", "done"}, {"success", true}, {"summary", summary}, {"evidence", "The page says so."}};
}

foundation::Json addPhone(std::optional<const char*> storage) {
  foundation::Json action{{"action", "addToCart"},     {"description", "Add the phone"},
                          {"product", "Phone 15 Pro"}, {"quantity", "1"},
                          {"color", "Black"},          {"elementId", "p0"}};
  if (storage) action["storage"] = *storage;
  return action;
}

// An agent task on the real browser page, planned by the fake cloud: the page's runtime hands the
// planned tools to the page's agent tools, which act in the task's tab under the task's session.
class AgentTaskToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(downloadsDir_.isValid());
    const QByteArray html = "text/html; charset=utf-8";
    pages_.route("GET", "/long", FakeReply::text(kPage, 200, html));
    pages_.route("GET", "/phone", FakeReply::text(kShop, 200, html));
    pages_.route("GET", "/hotel-a", FakeReply::text(hotel("Hotel A", "Sea view rooms."), 200, html));
    pages_.route("GET", "/hotel-b", FakeReply::text(hotel("Hotel B", "Near the station."), 200, html));
  }
  void TearDown() override { live_.close(); }

  // Opens the page signed in, with cloud AI allowed to read pages and the browsing context.
  bool open(const QString& path, const QString& title) {
    live_.open(pages_.url(path).toString(), {1100, 760}, [this](foundation::ProviderContainer& c) {
      c.overrideWith(
          varnel::app::secureStorageProvider,
          [this](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> { return secure_; });
    });
    if (!live_.activeShows(title)) return false;
    live_.allowPageContext(true);
    // Signed in: a guest's five messages a day would end a task of several steps.
    const auto [access, refresh] = cloud_.issueSession();
    runTask(live_.container()
                .read(varnel::services::guestManagerProvider)
                ->onLoginSuccess(access, std::nullopt, refresh));
    return true;
  }

  // Runs the task to its end, allowing each action it asks about and answering its question.
  bool runTaskToEnd(const QString& answer = QString()) {
    return QTest::qWaitFor(
        [&] {
          const varnel::AgentState& state = agent().state();
          if (state.pendingPermissionActionId) agent().approveAction(*state.pendingPermissionActionId);
          if (state.pendingUserInput && !answer.isEmpty()) {
            // An answer shaped like a code ("256") waits for the user to send it as typed.
            varnel::browser::AgentChatLink& chat = live_.page().assistant().agentChat();
            if (chat.heldReply() == answer) {
              chat.sendHeldReply();
            } else {
              live_.page().startAgentTask(answer, QString());
            }
          }
          return state.currentTask && !state.isRunning;
        },
        60000);
  }
  QString pageValue(const QString& script) {
    return runTask(live_.page().evaluateJsOnTab(live_.active().tabId, script))
        .value_or(QString())
        .remove(u'"');
  }

  varnel::app::AgentNotifier& agent() { return *live_.container().read(varnel::app::agentProvider); }
  QString log() {
    return live_.container().read(varnel::app::agentProvider)->state().activityLog.join(u" / "_s);
  }
  qsizetype planningRequests() const { return cloud_.requestsTo(FakeOlvekCloud::kChatPath).size(); }
  QString planningRequest(qsizetype index) const {
    return QString::fromUtf8(cloud_.requestsTo(FakeOlvekCloud::kChatPath).at(index).body);
  }

  QTemporaryDir home_;
  QTemporaryDir downloadsDir_;
  varnel::platform::FakeKnownFolders folders_{downloadsDir_.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders_{folders_};
  FakeHttpServer pages_;
  FakeOlvekCloud cloud_;
  varnel::services::OlvekCloudOriginOverride origin_{cloud_.origin()};
  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
  LiveBrowserPage live_{home_.path(), pages_.url(u"/feed"_s)};
};

TEST_F(AgentTaskToolsTest, APlannedScrollMovesThePageAndItsResultReachesTheNextStep) {
  ASSERT_TRUE(open(u"/long"_s, u"Long"_s));
  cloud_.setChatReplies(
      {plannerReply({{"action", "scroll"}, {"description", "Scroll down"}, {"direction", "down"}}),
       plannerReply(done("Scrolled."))});
  live_.page().startAgentTask(u"Scroll down this page"_s, QString());
  ASSERT_TRUE(runTaskToEnd()) << log().toStdString();

  EXPECT_TRUE(log().contains(u"Completed: Scroll movement verified from 0 to 700 pixels."_s))
      << log().toStdString();
  ASSERT_EQ(planningRequests(), 2) << log().toStdString();
  EXPECT_TRUE(planningRequest(1).contains(u"Scroll movement verified from 0 to 700 pixels."_s));
  EXPECT_TRUE(agent().state().completedSuccessfully) << log().toStdString();
  EXPECT_EQ(pageValue(u"JSON.stringify(window.scrollY)"_s), u"700"_s);
}

TEST_F(AgentTaskToolsTest, AStopWhileAToolWaitsEndsItWithTaskStopped) {
  ASSERT_TRUE(open(u"/long"_s, u"Long"_s));
  // The planner never answers, so the task stays running on its first observation.
  cloud_.setChatDelay(std::chrono::minutes(2));
  cloud_.setChatEvents(plannerReply(done("Never.")));
  live_.page().startAgentTask(u"Wait for the later button"_s, QString());
  ASSERT_TRUE(QTest::qWaitFor([this] { return planningRequests() == 1; }, test::kEventWaitMs))
      << log().toStdString();

  // The agent's asynchronous slots, watched: the page counts the waits it starts and the outcomes it
  // settles.
  pageValue(
      u"(function () {"
      "  window.__testStarted = 0;"
      "  window.__testSettled = 0;"
      "  window.__varnelAgentAsync = new Proxy({}, {set: function (slots, token, value) {"
      "    if (typeof value === 'string') { window.__testSettled++; } else { window.__testStarted++; }"
      "    slots[token] = value;"
      "    return true;"
      "  }});"
      "  return 1;"
      "})()"_s);

  varnel::AgentAction wait;
  wait.type = varnel::AgentActionType::waitForElement;
  // The observation lists no disabled control, so the page waits for it until the timeout.
  wait.arguments = {{u"elementId"_s, u"p0"_s}, {u"timeoutMs"_s, u"30000"_s}};
  // Shared, so that a tool ending after a failed wait below finds live storage.
  const auto ended = std::make_shared<std::optional<QString>>();
  [](varnel::browser::BrowserAgentTools& tools, varnel::AgentAction action, varnel::BrowserTab tab,
     std::shared_ptr<std::optional<QString>> ended) -> QCoro::Task<> {
    try {
      co_await tools.executeBrowserTool(action, tab);
      *ended = u"finished"_s;
    } catch (const foundation::StateError& error) {
      *ended = error.message();
    }
  }(live_.page().agentTools(), wait, live_.active(), ended);
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return pageValue(u"JSON.stringify(window.__testStarted)"_s) == u"1"_s; }, test::kEventWaitMs));

  agent().stopTask();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended->has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(**ended, u"Task stopped."_s);
  EXPECT_EQ(pageValue(u"JSON.stringify(window.__testSettled)"_s), u"0"_s)
      << "the tool waited for the page's own wait to end";
}

// Back returns the task's tab to its previous page; switchTab moves the task to another tab, where
// the next planned tool then acts.
TEST_F(AgentTaskToolsTest, BackAndSwitchTabMoveTheTaskAndItsNextToolFollows) {
  ASSERT_TRUE(open(u"/hotel-a"_s, u"Hotel A"_s));
  varnel::browser::TabManager& tabs = live_.tabs();
  const QString first = live_.active().tabId;
  runTask(live_.page().navigateTo(live_.active(), pages_.url(u"/hotel-b"_s).toString()));
  ASSERT_TRUE(live_.activeShows(u"Hotel B"_s));
  ASSERT_TRUE(QTest::qWaitFor([this] { return live_.active().canGoBack; }, test::kEventWaitMs));
  const QString other = runTask(tabs.createTab({pages_.url(u"/long"_s).toString()}));
  ASSERT_TRUE(live_.activeShows(u"Long"_s));
  tabs.switchTab(first);
  ASSERT_TRUE(live_.activeShows(u"Hotel B"_s));
  cloud_.setChatReplies(
      {plannerReply({{"action", "back"}, {"description", "Go back"}}),
       plannerReply(
           {{"action", "switchTab"}, {"description", "Use the long page"}, {"tabId", other.toStdString()}}),
       plannerReply({{"action", "scroll"}, {"description", "Scroll down"}, {"direction", "down"}}),
       plannerReply(done("Done."))});
  live_.page().startAgentTask(u"Go back, then scroll the long page"_s, QString());
  ASSERT_TRUE(runTaskToEnd()) << log().toStdString();

  const QString told = log();
  EXPECT_TRUE(told.contains(u"Completed: Returned to the previous page."_s)) << told.toStdString();
  EXPECT_TRUE(told.contains(u"Completed: Switched to Long."_s)) << told.toStdString();
  EXPECT_TRUE(told.contains(u"Completed: Scroll movement verified from 0 to 700 pixels."_s))
      << told.toStdString();
  EXPECT_TRUE(agent().state().completedSuccessfully) << told.toStdString();
  EXPECT_EQ(live_.active().tabId, other);
  EXPECT_EQ(pageValue(u"JSON.stringify(window.scrollY)"_s), u"700"_s);
  const varnel::BrowserTab returned = *std::ranges::find_if(
      tabs.state().tabs, [&](const varnel::BrowserTab& tab) { return tab.tabId == first; });
  EXPECT_EQ(returned.title, u"Hotel A"_s);
}

// The user names no storage: the first add asks for it, the answer completes the selection, the add is
// verified in the cart, and the finish passes the cart check.
TEST_F(AgentTaskToolsTest, ACartTaskAsksForTheStorageAndFinishesOnceTheCartIsVerified) {
  ASSERT_TRUE(open(u"/phone"_s, u"Phone 15 Pro"_s));
  cloud_.setChatReplies({plannerReply(addPhone(std::nullopt)), plannerReply(addPhone("256GB")),
                         plannerReply({{"action", "readCart"}, {"description", "Check the cart"}}),
                         plannerReply(done("The phone is in the cart."))});
  live_.page().startAgentTask(u"Add the black Phone 15 Pro to my cart"_s, QString());
  ASSERT_TRUE(runTaskToEnd(u"256"_s)) << log().toStdString();

  const QString told = log();
  EXPECT_TRUE(told.contains(u"Which storage size should I add to the cart?"_s)) << told.toStdString();
  EXPECT_TRUE(told.contains(u"Running: Check the cart / Completed: "_s)) << told.toStdString();
  EXPECT_TRUE(agent().state().completedSuccessfully) << told.toStdString();
  EXPECT_EQ(pageValue(u"document.body.dataset.clicks"_s), u"1"_s);
}

// Once the cart shows the item, another add is refused before the page's button is touched.
TEST_F(AgentTaskToolsTest, ASecondAddAfterAVerifiedCartIsRefused) {
  ASSERT_TRUE(open(u"/phone"_s, u"Phone 15 Pro"_s));
  cloud_.setChatReplies({plannerReply(addPhone("256GB")),
                         plannerReply({{"action", "readCart"}, {"description", "Check the cart"}}),
                         plannerReply(addPhone("256GB")), plannerReply(done("Added twice."))});
  live_.page().startAgentTask(u"Add the black Phone 15 Pro with 256GB to my cart"_s, QString());
  ASSERT_TRUE(runTaskToEnd()) << log().toStdString();

  const QString told = log();
  EXPECT_TRUE(told.contains(u"The requested item is already verified in the cart. Do not add it again."_s))
      << told.toStdString();
  EXPECT_FALSE(agent().state().completedSuccessfully) << told.toStdString();
  EXPECT_EQ(pageValue(u"document.body.dataset.clicks"_s), u"1"_s);
  EXPECT_EQ(pageValue(u"String(document.querySelectorAll('[data-cart-item]').length)"_s), u"1"_s);
}

// Two tabs chosen as context: the note lists both pages and the collection gains one item for each.
TEST_F(AgentTaskToolsTest, SaveResearchWritesTheNoteAndTheCollectionOfTheSelectedTabs) {
  ASSERT_TRUE(open(u"/hotel-a"_s, u"Hotel A"_s));
  varnel::browser::TabManager& tabs = live_.tabs();
  const QString first = live_.active().tabId;
  const QString second = runTask(tabs.createTab({pages_.url(u"/hotel-b"_s).toString()}));
  ASSERT_TRUE(live_.activeShows(u"Hotel B"_s));
  tabs.switchTab(first);
  ASSERT_TRUE(live_.activeShows(u"Hotel A"_s));
  tabs.toggleContextTab(first, true);
  tabs.toggleContextTab(second, true);
  cloud_.setChatReplies({plannerReply({{"action", "saveResearch"},
                                       {"description", "Save the hotels"},
                                       {"title", "Hotels"},
                                       {"content", "Compare sea view and station."}}),
                         plannerReply(done("Saved."))});
  live_.page().startAgentTask(u"Save these hotel pages as research"_s, QString());
  ASSERT_TRUE(runTaskToEnd()) << log().toStdString();

  ASSERT_TRUE(log().contains(u"Completed: Saved research.md ("_s)) << log().toStdString();
  const QList<varnel::DownloadItem> downloads =
      live_.container().read(varnel::services::downloadProvider)->state();
  ASSERT_EQ(downloads.size(), 1);
  EXPECT_EQ(downloads.first().fileName, u"research.md"_s);
  QFile note(downloads.first().localPath.value_or(QString()));
  ASSERT_TRUE(note.open(QIODevice::ReadOnly));
  EXPECT_TRUE(note.fileName().startsWith(downloadsDir_.path())) << note.fileName().toStdString();
  const QString text = QString::fromUtf8(note.readAll());
  EXPECT_TRUE(text.contains(u"Hotel A"_s) && text.contains(u"Hotel B"_s)) << text.toStdString();

  const auto store = live_.container().read(varnel::services::browserAutomationStoreProvider);
  ASSERT_EQ(store->collections().size(), 1);
  const varnel::services::AutomationCollection& saved = *store->collections().first();
  EXPECT_EQ(saved.name, u"Hotels"_s);
  ASSERT_EQ(saved.items.size(), 2);
  EXPECT_EQ(saved.items[0].title, u"Hotel A"_s);
  EXPECT_EQ(saved.items[1].title, u"Hotel B"_s);
  EXPECT_EQ(saved.items[1].note, u"Compare sea view and station."_s);
}

}  // namespace
}  // namespace test
