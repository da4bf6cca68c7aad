#include "browser_page_fixture.h"
#include "event_wait.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/browser_state.h"
#include "varnel/browser/page/find_bar.h"
#include "varnel/browser/widgets/assistant/ai_panel_v2.h"
#include "varnel/browser/widgets/assistant/assistant_composer.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/tab_strip.h"
#include "varnel/browser/widgets/toolbar.h"
#include "varnel_design/kit/icon_button.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace {

// Where the keyboard focus goes as the user works: never nowhere, so that keys always reach the page.
class PageFocusTest : public test::BrowserPageTest {
 protected:
  VarnelBrowser& startActive(std::optional<QString> launchUrl = std::nullopt) {
    VarnelBrowser& page = start(std::move(launchUrl));
    QApplication::setActiveWindow(page_.get());
    test::FakeWebviewHosts::settle();
    return page;
  }

  QWidget* focused() const { return QApplication::focusWidget(); }
  bool focusInPage() const {
    return focused() != nullptr && (focused() == page_.get() || page_->isAncestorOf(focused()));
  }
  QWidget* renderWidget(std::int64_t view) const {
    return views_.view(view)->findChild<QWidget*>(QStringLiteral("render-widget"));
  }

  // Types an address into the field and presses Enter, as a user would.
  void typeAddress(const QString& text) {
    auto* field = page_->toolbar()->field();
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    test::FakeWebviewHosts::settle();
  }
};

TEST_F(PageFocusTest, TheHomePageAtStartKeepsTheFocusInThePageAndANewTabGivesItToTheAddressField) {
  VarnelBrowser& page = startActive();
  EXPECT_TRUE(focusInPage()) << "at start";
  auto* field = page_->toolbar()->field();

  // What the user types at once after Ctrl+T is an address or a search, not lost keys.
  key(QKeySequence(Qt::CTRL | Qt::Key_T));
  ASSERT_EQ(tabs().state().tabs.size(), 2);
  ASSERT_EQ(focused(), field) << "after Ctrl+T";
  QTest::keyClicks(focused(), QStringLiteral("example.com"));
  EXPECT_EQ(field->text(), QStringLiteral("example.com"));

  page_->setFocus();
  page.tabStrip()->newTabButton()->click();
  test::FakeWebviewHosts::settle();
  ASSERT_EQ(tabs().state().tabs.size(), 3);
  EXPECT_EQ(focused(), field) << "after the + button";
  EXPECT_TRUE(field->text().isEmpty()) << "the new tab's field holds nothing typed for another tab";
}

// What the user types first after start-up lands where the first screen asks for it.
TEST_F(PageFocusTest, AtStartTheKeysGoToTheHomeSearchBox) {
  startActive();
  auto* search = page_->findChild<QLineEdit*>(QStringLiteral("home-search-input"));
  ASSERT_NE(search, nullptr);
  ASSERT_EQ(focused(), search);
  QTest::keyClicks(focused(), QStringLiteral("compost"));
  EXPECT_EQ(search->text(), QStringLiteral("compost"));
}

// A page the user comes back to after a restart, or hands over at start, takes the keys: the address field
// neither grabs them nor covers the page with its suggestions until the user goes there.
class PageFocusAtStartTest : public PageFocusTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PageFocusAtStartTest, TheKeysGoToThePageAndTheFieldWaitsForTheUser) {
  const bool handedOver = GetParam();
  varnel::BrowserTab stored;
  stored.tabId = QStringLiteral("stored");
  stored.url = QStringLiteral("https://a.test/");
  stored.title = QStringLiteral("A");
  stored.isActive = true;
  storeTabs({stored});
  startActive(handedOver ? std::optional<QString>(QStringLiteral("https://b.test/")) : std::nullopt);
  const QString id = active().tabId;
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_->controllerFor(id) != nullptr; }, test::kEventWaitMs));
  const std::int64_t view = page_->controllerFor(id)->textureId();
  auto* toolbar = page_->toolbar();
  EXPECT_TRUE(focusInPage());
  EXPECT_FALSE(toolbar->editing());
  hosts_.load(view, active().url, QStringLiteral("Page"));
  EXPECT_EQ(focused(), renderWidget(view));
  EXPECT_FALSE(toolbar->dropdownShown());

  QTest::keySequence(focused(), QKeySequence(Qt::CTRL | Qt::Key_L));
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(focused(), static_cast<QWidget*>(toolbar->field()));
  EXPECT_TRUE(toolbar->dropdownShown()) << "asked for with Ctrl+L";
}

INSTANTIATE_TEST_SUITE_P(RestoredOrHandedOver, PageFocusAtStartTest, ::testing::Bool());

TEST_F(PageFocusTest, TheLoadedPageTakesTheFocusAfterAnAddressIsSubmitted) {
  startActive();
  typeAddress(QStringLiteral("https://a.test/"));
  const QString id = active().tabId;
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_->controllerFor(id) != nullptr; }, test::kEventWaitMs));
  const std::int64_t view = page_->controllerFor(id)->textureId();
  EXPECT_TRUE(focusInPage()) << "while the page loads";
  hosts_.load(view, QStringLiteral("https://a.test/"), QStringLiteral("A"));
  EXPECT_EQ(focused(), renderWidget(view));

  // Submitting again in the live page moves the focus straight back into it.
  typeAddress(QStringLiteral("https://b.test/"));
  hosts_.load(view, QStringLiteral("https://b.test/"), QStringLiteral("B"));
  EXPECT_EQ(focused(), renderWidget(view));
}

TEST_F(PageFocusTest, ACommandTypedInTheFieldLeavesItShowingThePageAddress) {
  VarnelBrowser& page = startActive();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  hosts_.load(view, QStringLiteral("https://a.test/"), QStringLiteral("A"));
  auto* field = page_->toolbar()->field();

  for (const QString& command : {QStringLiteral("research solar panels"), QStringLiteral("ask: what is this"),
                                 QStringLiteral("workspace"), QStringLiteral("agent scroll down"),
                                 QStringLiteral("summarize this page")}) {
    typeAddress(command);
    EXPECT_EQ(page.addressText(), QStringLiteral("https://a.test/")) << command.toStdString();
    EXPECT_EQ(field->text(), QStringLiteral("a.test")) << "the page's address as the field shows it";
    EXPECT_FALSE(field->hasFocus()) << command.toStdString();
    EXPECT_TRUE(focusInPage()) << command.toStdString();
    EXPECT_EQ(active().url, QStringLiteral("https://a.test/"))
        << "nothing was loaded for " << command.toStdString();
  }
}

TEST_F(PageFocusTest, ShortcutsWorkWhileThePageHasTheFocus) {
  startActive();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  hosts_.load(view, QStringLiteral("https://a.test/"), QStringLiteral("A"));
  hosts_.load(view, QStringLiteral("https://a.test/next"), QStringLiteral("Next"));
  hosts_.send(view, QStringLiteral("historyChanged"),
              engine::EncodableMap{{engine::EncodableValue("canGoBack"), engine::EncodableValue(true)},
                                   {engine::EncodableValue("canGoForward"), engine::EncodableValue(false)}});
  QWidget* render = renderWidget(view);
  render->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(focused(), render);

  QTest::keySequence(render, QKeySequence(Qt::ALT | Qt::Key_Left));
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(hosts_.methods(view, QStringLiteral("goBack")).size(), 1U);

  render->setFocus(Qt::MouseFocusReason);
  QTest::keySequence(render, QKeySequence(Qt::CTRL | Qt::Key_L));
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(focused(), page_->toolbar()->field());

  render->setFocus(Qt::MouseFocusReason);
  QTest::keySequence(render, QKeySequence(Qt::CTRL | Qt::Key_T));
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(tabs().state().tabs.size(), 2);
  EXPECT_TRUE(focusInPage());

  // The key the menu shows beside "New Incognito tab".
  QTest::keySequence(focused(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
  test::FakeWebviewHosts::settle();
  ASSERT_EQ(tabs().state().tabs.size(), 3);
  EXPECT_TRUE(active().isPrivate);
  EXPECT_EQ(focused(), page_->toolbar()->field());
}

TEST_F(PageFocusTest, AFailedLoadPutsTheFocusOnGoBackAndGoingBackReturnsItToThePage) {
  startActive();
  typeAddress(QStringLiteral("https://a.test/"));
  const QString id = active().tabId;
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_->controllerFor(id) != nullptr; }, test::kEventWaitMs));
  const std::int64_t view = page_->controllerFor(id)->textureId();
  // A page came before, so the panel offers the way back to it.
  hosts_.send(view, QStringLiteral("historyChanged"),
              engine::EncodableMap{{engine::EncodableValue("canGoBack"), engine::EncodableValue(true)},
                                   {engine::EncodableValue("canGoForward"), engine::EncodableValue(false)}});
  hosts_.send(view, QStringLiteral("loadingStateChanged"), engine::EncodableValue(1));
  hosts_.send(view, QStringLiteral("onLoadError"), engine::EncodableValue(6));
  auto* goBack = page_->findChild<QPushButton*>(QStringLiteral("tab-webview-go-back"));
  ASSERT_NE(goBack, nullptr);
  EXPECT_EQ(focused(), goBack);

  QTest::keyClick(goBack, Qt::Key_Space);
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(hosts_.methods(view, QStringLiteral("goBack")).size(), 1U);
  EXPECT_EQ(focused(), renderWidget(view));
}

// What the field held belonged to the tab that was active: the tab the user comes to shows its own
// address, and its page takes the keys, whether or not the assistant panel is open beside it.
TEST_F(PageFocusTest, ClosingANewTabShowsTheRemainingPagesAddressAndGivesItTheKeys) {
  for (const bool panelOpen : {false, true}) {
    SCOPED_TRACE(panelOpen ? "panel open" : "panel closed");
    VarnelBrowser& page = startActive();
    const std::int64_t view = browse(QStringLiteral("https://a.test/"));
    hosts_.load(view, QStringLiteral("https://a.test/"), QStringLiteral("A"));
    if (panelOpen) {
      container_.read(varnel::app::uiChromeProvider)->toggleAi();
      test::FakeWebviewHosts::settle();
      ASSERT_NE(page.assistantPanel(), nullptr);
    }
    renderWidget(view)->setFocus(Qt::MouseFocusReason);
    auto* field = page.toolbar()->field();

    for (int round = 0; round < 2; ++round) {
      QTest::keySequence(focused(), QKeySequence(Qt::CTRL | Qt::Key_T));
      test::FakeWebviewHosts::settle();
      ASSERT_EQ(tabs().state().tabs.size(), 2);
      ASSERT_EQ(focused(), field);
      QTest::keySequence(focused(), QKeySequence(Qt::CTRL | Qt::Key_W));
      ASSERT_TRUE(QTest::qWaitFor([&] { return tabs().state().tabs.size() == 1; }, test::kEventWaitMs));
      test::FakeWebviewHosts::settle();
      EXPECT_EQ(page.addressText(), QStringLiteral("https://a.test/")) << round;
      EXPECT_EQ(field->text(), QStringLiteral("a.test")) << round;
      EXPECT_EQ(focused(), renderWidget(view)) << round;
    }
    if (panelOpen) container_.read(varnel::app::uiChromeProvider)->toggleAi();
    page_.reset();
  }
}

// Leaving Find gives the keys back to the page it searched, so PgDn and the arrows scroll it at once.
TEST_F(PageFocusTest, LeavingFindGivesTheKeysBackToThePage) {
  VarnelBrowser& page = startActive();
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  hosts_.load(view, QStringLiteral("https://a.test/"), QStringLiteral("A"));
  const struct {
    const char* how;
    std::function<void()> leave;
  } ways[] = {
      {"Escape", [this] { QTest::keyClick(focused(), Qt::Key_Escape); }},
      {"the close button", [&page] { QTest::mouseClick(page.findBar()->closeButton(), Qt::LeftButton); }},
  };
  for (const auto& [how, leave] : ways) {
    SCOPED_TRACE(how);
    renderWidget(view)->setFocus(Qt::MouseFocusReason);
    QTest::keySequence(focused(), QKeySequence(Qt::CTRL | Qt::Key_F));
    test::FakeWebviewHosts::settle();
    ASSERT_EQ(focused(), page.findBar()->field());
    leave();
    test::FakeWebviewHosts::settle();
    EXPECT_FALSE(page.findBarOpen());
    EXPECT_EQ(focused(), renderWidget(view));
  }
}

// A user on the keyboard alone reaches every part of the window with F6: the address field, the toolbar's
// buttons (where the arrows go round to the menu, which Space opens), the assistant's composer while its
// panel is open, and the page; Tab past the toolbar's last button goes to the page.
TEST_F(PageFocusTest, F6ReachesTheToolbarsButtonsTheAssistantsComposerAndThePage) {
  start(std::nullopt, 1200);
  QApplication::setActiveWindow(page_.get());
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  hosts_.load(view, QStringLiteral("https://a.test/"), QStringLiteral("A"));
  page_->handoffs().assistant->openAi();
  test::FakeWebviewHosts::settle();
  auto* composer = page_->findChild<QWidget*>(QStringLiteral("assistant-composer"));
  ASSERT_NE(composer, nullptr);
  ASSERT_TRUE(composer->isVisible());
  auto* menu = page_->toolbar()->findChild<QWidget*>(QStringLiteral("toolbar-menu"));
  ASSERT_NE(menu, nullptr);
  renderWidget(view)->setFocus(Qt::MouseFocusReason);
  const auto f6 = [this] {
    QTest::keySequence(focused(), QKeySequence(Qt::Key_F6));
    test::FakeWebviewHosts::settle();
  };

  f6();
  EXPECT_EQ(focused(), page_->toolbar()->field());
  f6();
  auto* button = qobject_cast<varnel::design::IconButton*>(focused());
  ASSERT_NE(button, nullptr) << "the toolbar's buttons take no keys";
  EXPECT_TRUE(page_->toolbar()->isAncestorOf(button));
  QTest::keyClick(focused(), Qt::Key_Left);
  EXPECT_EQ(focused(), menu) << "Left from the first button goes round to the menu";
  QTest::keyClick(focused(), Qt::Key_Tab);
  EXPECT_EQ(focused(), renderWidget(view)) << "Tab past the last button";

  f6();
  f6();
  f6();
  EXPECT_EQ(focused(), composer) << "the panel is the part after the toolbar when no bar shows";
  QTest::keyClicks(focused(), QStringLiteral("hello"));
  EXPECT_EQ(page_->assistantPanel()->composer()->text(), QStringLiteral("hello"));
  f6();
  EXPECT_EQ(focused(), renderWidget(view));
  QTest::keySequence(focused(), QKeySequence(Qt::SHIFT | Qt::Key_F6));
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(focused(), composer) << "Shift+F6 goes back";

  f6();
  f6();
  f6();
  QTest::keyClick(focused(), Qt::Key_Left);
  ASSERT_EQ(focused(), menu);
  QTest::keyClick(focused(), Qt::Key_Space);
  test::FakeWebviewHosts::settle();
  EXPECT_NE(page_->menu(), nullptr) << "Space on the menu button opens the menu";
}

// Tab goes on from the page into the open assistant panel and stops at its composer, where the words go.
TEST_F(PageFocusTest, TabFromThePageReachesTheAssistantsComposer) {
  start(std::nullopt, 1200);
  QApplication::setActiveWindow(page_.get());
  const std::int64_t view = browse(QStringLiteral("https://a.test/"));
  hosts_.load(view, QStringLiteral("https://a.test/"), QStringLiteral("A"));
  page_->handoffs().assistant->openAi();
  test::FakeWebviewHosts::settle();
  auto* composer = page_->findChild<QWidget*>(QStringLiteral("assistant-composer"));
  ASSERT_NE(composer, nullptr);
  renderWidget(view)->setFocus(Qt::MouseFocusReason);
  // Past the panel's own stops before it: its suggestions.
  for (int tabs = 0; tabs < 6 && focused() != composer; ++tabs) {
    QTest::keyClick(focused(), Qt::Key_Tab);
    test::FakeWebviewHosts::settle();
  }
  ASSERT_EQ(focused(), composer);
  QTest::keyClicks(focused(), QStringLiteral("hello"));
  EXPECT_EQ(page_->assistantPanel()->composer()->text(), QStringLiteral("hello"));
}

TEST_F(PageFocusTest, EscapeInTheFieldLeavesTheFocusInThePage) {
  startActive();
  page_->toolbar()->field()->setFocus(Qt::ShortcutFocusReason);
  test::FakeWebviewHosts::settle();
  QTest::keyClick(page_->toolbar()->field(), Qt::Key_Escape);
  test::FakeWebviewHosts::settle();
  EXPECT_FALSE(page_->toolbar()->editing());
  EXPECT_TRUE(focusInPage());
}

}  // namespace

// A tab opened at start for what turns out to be a file goes back Home: the field no longer offers the file's
// address, and the keys go to the home search box as at any start at Home.
TEST_F(PageFocusTest, AFileOpenedAtStartLeavesTheFieldAndTheKeysToHome) {
  const QString fileUrl = QStringLiteral("https://a.test/file.zip");
  startActive(fileUrl);
  auto* field = page_->toolbar()->field();
  ASSERT_TRUE(focusInPage());
  const QString id = active().tabId;
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_->controllerFor(id) != nullptr; }, test::kEventWaitMs));
  const std::int64_t view = page_->controllerFor(id)->textureId();
  // The view starts loading the address, names it, and finds a file there.
  hosts_.send(view, QStringLiteral("loadingStateChanged"), engine::EncodableValue(1));
  hosts_.send(view, QStringLiteral("urlChanged"), fileUrl);
  hosts_.send(view, QStringLiteral("browserEvent"),
              engine::EncodableMap{{engine::EncodableValue("kind"), engine::EncodableValue("download")},
                                   {engine::EncodableValue("id"), engine::EncodableValue("1")},
                                   {engine::EncodableValue("path"), engine::EncodableValue("/tmp/file.zip")},
                                   {engine::EncodableValue("url"), engine::EncodableValue(fileUrl)},
                                   {engine::EncodableValue("state"), engine::EncodableValue(0)},
                                   {engine::EncodableValue("received"), engine::EncodableValue(0)},
                                   {engine::EncodableValue("total"), engine::EncodableValue(0)}});
  // It left Home for the file: it goes back there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return varnel::browser::BrowserState::isHome(active().url); },
                              test::kEventWaitMs));
  test::FakeWebviewHosts::settle();
  ASSERT_EQ(active().tabId, id);
  EXPECT_NE(field->text(), fileUrl);
  EXPECT_EQ(focused(), page_->findChild<QLineEdit*>(QStringLiteral("home-search-input")));
}
