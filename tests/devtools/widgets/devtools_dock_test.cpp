/*
 * Drives the developer tools dock through real widgets and checks its geometry, its header and tab
 * strip, and when its panels are made, kept or dropped. A test edits the shared inputs_ and hands
 * them to setInputs(); clicks come back as callbacks recorded in selected_, closes_ and
 * page_.drafts. Dock position and dragged size are different: the workspace keeps those itself.
 * Requests a panel sends to the page wait in FakePage until a test answers them. Some effects,
 * such as a replaced panel's deletion, are checked after FakePage::settle().
 */
#include "fake_page.h"
#include "varnel/devtools/console_panel.h"
#include "varnel/devtools/devtools_header.h"
#include "varnel/devtools/devtools_resize_handle.h"
#include "varnel/devtools/devtools_tab_strip.h"
#include "varnel/devtools/devtools_tabs.h"
#include "varnel/devtools/devtools_workspace.h"
#include "varnel/devtools/panel_viewport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace varnel::devtools;

// A workspace around a plain content widget, with the browser's side played by the test: the selected
// tab and the open flag change only when the test gives new inputs.
class DevToolsDockTest : public ::testing::Test {
 protected:
  DevToolsDockTest() {
    // The content starts without a parent. The workspace becomes its parent, as the first test
    // checks, so Qt deletes it together with the workspace.
    content_ = new QWidget();
    content_->setObjectName(QStringLiteral("page-content"));
    workspace_ = std::make_unique<DevToolsWorkspace>(
        content_,
        DevToolsWorkspace::Actions{[this](int number) { selected_.append(number); }, [this] { ++closes_; },
                                   page_.services()},
        nullptr);
  }

  void open(QSize size, int tab = kNetworkTab, QString key = QStringLiteral("t1:https://a.example/")) {
    // Size and visibility come first, so the dock is laid out for the wanted size once the inputs
    // open it. inputs_ keeps its other fields between calls, so opening again with another tab
    // leaves the message lists as they were.
    workspace_->resize(size);
    workspace_->show();
    inputs_.isOpen = true;
    inputs_.selectedTab = tab;
    inputs_.pageKey = std::move(key);
    workspace_->setInputs(inputs_);
    test::FakePage::settle();
  }

  // Null while the tools are closed, so fetch it again after opening instead of holding on to it.
  DevToolsDock* dock() const { return workspace_->dock(); }

  void drag(QWidget* handle, QPoint by) {
    // Positions are kept in global coordinates because the handle moves with the dock during the
    // drag. Each event's local position is worked out from where the handle is at that moment.
    const QPointF start = handle->mapToGlobal(QPointF(handle->width() / 2.0, handle->height() / 2.0));
    auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
      QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // A drag of -100 arrives as -50 and then -100, both measured from the start. A handle that
    // added them up would move the edge by 150.
    send(QEvent::MouseMove, start + QPointF(by) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPointF(by), Qt::LeftButton);
    // Qt's list of held buttons no longer contains the one just released.
    send(QEvent::MouseButtonRelease, start + QPointF(by), Qt::NoButton);
  }

  // Declared before workspace_, so it exists when its services are handed over and is destroyed
  // after the workspace that uses them.
  test::FakePage page_;
  QWidget* content_;
  std::unique_ptr<DevToolsWorkspace> workspace_;
  DevToolsInputs inputs_;
  QList<int> selected_;
  int closes_ = 0;
};

TEST_F(DevToolsDockTest, ClosedShowsOnlyTheContentAndOpeningNeverReplacesIt) {
  workspace_->resize(1280, 800);
  workspace_->show();
  workspace_->setInputs({});
  EXPECT_EQ(dock(), nullptr);
  EXPECT_EQ(content_->geometry(), QRect(0, 0, 1280, 800));

  open({1280, 800});
  ASSERT_NE(dock(), nullptr);
  EXPECT_EQ(dock()->objectName(), "devtools-dock");
  // A dock that was never dragged takes 62 percent of the height: 496 of 800, which leaves 304 to
  // the page. The same share of 560 is 347, the height met in later tests.
  EXPECT_EQ(dock()->geometry(), QRect(0, 800 - 496, 1280, 496));
  EXPECT_EQ(content_->geometry(), QRect(0, 0, 1280, 304));
  EXPECT_EQ(content_->parentWidget(), workspace_.get());

  dock()->header()->positionMenu()->findChild<QAction*>("devtools-dock-position-right")->trigger();
  // A side dock starts 480 wide and takes the full height; the page gets the remaining 800 of
  // 1280.
  EXPECT_EQ(dock()->geometry(), QRect(1280 - 480, 0, 480, 800));
  EXPECT_EQ(content_->geometry(), QRect(0, 0, 800, 800));
  dock()->findChild<QAbstractButton*>("devtools-close")->click();
  EXPECT_EQ(closes_, 1);
  inputs_.isOpen = false;
  workspace_->setInputs(inputs_);
  EXPECT_EQ(dock(), nullptr);
  EXPECT_EQ(content_->geometry(), QRect(0, 0, 1280, 800));
  EXPECT_EQ(workspace_->content(), content_) << "the page content is the same widget throughout";
}

TEST_F(DevToolsDockTest, DraggingTheHandleResizesWithinBoundsAndSidesShareOneWidth) {
  open({1280, 800});
  auto* handle = dock()->findChild<DevToolsResizeHandle*>("devtools-resize-handle");
  ASSERT_NE(handle, nullptr);
  drag(handle, {0, -100});
  // 496 + 100. The two overshooting drags then stop at the bounds: 736, which leaves the page 64,
  // and 260.
  EXPECT_EQ(dock()->height(), 596) << "dragging up makes the dock taller";
  drag(handle, {0, -5000});
  EXPECT_EQ(dock()->height(), 736);
  drag(handle, {0, 5000});
  EXPECT_EQ(dock()->height(), 260);

  workspace_->selectPosition(DevToolsPosition::left);
  EXPECT_EQ(dock()->geometry(), QRect(0, 0, 480, 800));
  // The handle is looked up again after a change of position. Left and right share one width: 480
  // + 60 = 540 carries over to the right side, where a drag of -40 adds to it and gives 580.
  drag(dock()->findChild<DevToolsResizeHandle*>(), {60, 0});
  EXPECT_EQ(dock()->width(), 540) << "at the left, dragging right makes it wider";
  workspace_->selectPosition(DevToolsPosition::right);
  EXPECT_EQ(dock()->geometry(), QRect(1280 - 540, 0, 540, 800)) << "both sides share the dragged width";
  drag(dock()->findChild<DevToolsResizeHandle*>(), {-40, 0});
  EXPECT_EQ(dock()->width(), 580) << "at the right, dragging left makes it wider";
  workspace_->selectPosition(DevToolsPosition::bottom);
  EXPECT_EQ(dock()->height(), 260) << "the bottom keeps its own dragged height";
}

TEST_F(DevToolsDockTest, NarrowWindowsDockAtTheBottomWithoutTheMenuAndRestoreTheSideLater) {
  open({1280, 800});
  workspace_->selectPosition(DevToolsPosition::left);
  // 999 and 1000 lie on either side of the window width from which docking at a side is possible.
  workspace_->resize(999, 800);
  test::FakePage::settle();
  // QRect::bottom() is top + height - 1, so 799 means that the dock reaches the lower edge of an
  // 800 high window.
  EXPECT_EQ(dock()->geometry().bottom(), 799);
  EXPECT_EQ(dock()->width(), 999);
  EXPECT_TRUE(dock()->findChild<QWidget*>("devtools-dock-menu")->isHidden());
  EXPECT_TRUE(dock()->findChild<QWidget*>("devtools-dock-menu-icon")->isHidden());
  workspace_->resize(1000, 800);
  test::FakePage::settle();
  // The narrow window overrode the chosen side without overwriting it, so the side and its width
  // of 480 return with no new selection.
  EXPECT_EQ(dock()->geometry(), QRect(0, 0, 480, 800));
  EXPECT_EQ(workspace_->chosenPosition(), DevToolsPosition::left);
}

TEST_F(DevToolsDockTest, HeaderShowsIconFormsBelow640AndAssistAsksForADraft) {
  open({1280, 800});
  auto* wideAssist = dock()->findChild<QAbstractButton*>("devtools-ai-assist");
  auto* wideMenu = dock()->findChild<QAbstractButton*>("devtools-dock-menu");
  EXPECT_TRUE(wideAssist->isVisible());
  EXPECT_TRUE(wideMenu->isVisible());
  EXPECT_EQ(wideMenu->text(), "Dock: Bottom");
  wideAssist->click();
  EXPECT_EQ(page_.drafts, (QStringList{"Help me inspect and debug the current page."}));

  workspace_->selectPosition(DevToolsPosition::right);
  test::FakePage::settle();
  EXPECT_TRUE(dock()->isCompact()) << "a side dock of 480 px is compact";
  // This is the same button as before the move, so the header changes form by hiding and showing
  // its widgets; rebuilding it would leave these pointers dangling.
  EXPECT_FALSE(wideAssist->isVisible());
  EXPECT_TRUE(dock()->findChild<QWidget*>("devtools-ai-assist-icon")->isVisible());
  EXPECT_TRUE(dock()->findChild<QWidget*>("devtools-dock-menu-icon")->isVisible());
  QMenu* menu = dock()->header()->positionMenu();
  QStringList checked;
  // An unchecked item adds an empty string, so one comparison shows which item is checked and that
  // the other two are not.
  for (QAction* item : menu->actions()) checked.append(item->isChecked() ? item->objectName() : QString());
  EXPECT_EQ(checked, (QStringList{"", "devtools-dock-position-right", ""}));
  EXPECT_EQ(menu->actions().at(0)->text(), "Bottom");
}

TEST_F(DevToolsDockTest, TabsShowInStripOrderAndReportTheirNumbersWithoutSelectingThemselves) {
  open({1280, 800}, kElementsTab);
  QStringList labels;
  for (auto* tab : dock()->tabStrip()->findChildren<DevToolsTabButton*>()) labels.append(tab->text());
  EXPECT_EQ(labels, (QStringList{"Elements", "Console", "Sources", "Network", "Application", "Performance",
                                 "Workspace", "Ask Olvek"}));
  for (const char* label : {"Performance", "Workspace", "Ask Olvek"}) {
    for (auto* tab : dock()->tabStrip()->findChildren<DevToolsTabButton*>()) {
      if (tab->text() == QLatin1String(label)) tab->click();
    }
  }
  // A tab's number is not its place in the strip: Performance stands sixth but reports 7,
  // Workspace reports 5 and the last tab 6.
  EXPECT_EQ(selected_, (QList<int>{7, 5, 6}));
  EXPECT_TRUE(dock()->tabStrip()->tab(kElementsTab)->isSelected()) << "only the browser moves the selection";
  EXPECT_FALSE(dock()->tabStrip()->tab(kPerformanceTab)->isSelected());

  inputs_.selectedTab = kWorkspaceTab;
  workspace_->setInputs(inputs_);
  EXPECT_TRUE(dock()->tabStrip()->tab(kWorkspaceTab)->isSelected());
  EXPECT_EQ(dock()->panel()->objectName(), "devtools-workspace");
  EXPECT_NE(dock()->panel()->findChild<QAbstractButton*>(QStringLiteral("workspace-connect")), nullptr);
  // A number without a panel behind it gives the empty panel, not the one shown before.
  inputs_.selectedTab = 9;
  workspace_->setInputs(inputs_);
  EXPECT_EQ(dock()->panel()->objectName(), "devtools-empty-panel");
}

TEST_F(DevToolsDockTest, APanelIsMadeAnewForAnotherPageOrTabAndKeptOtherwise) {
  open({1280, 800}, kSourcesTab);
  // QPointer turns null when its widget is deleted, so the test can see the deletion without
  // touching freed memory.
  QPointer<QWidget> first = dock()->panel();
  // The sources panel asks the page once when it is made, so the number of calls later tells
  // whether a second panel was made.
  ASSERT_EQ(page_.pending().size(), 1);
  inputs_.consoleMessages = {std::make_shared<const ConsoleMessage>(ConsoleMessage{"log", "x"})};
  workspace_->setInputs(inputs_);
  EXPECT_EQ(dock()->panel(), first) << "new lists keep the panel";

  inputs_.pageKey = QStringLiteral("t1:https://a.example/next");
  workspace_->setInputs(inputs_);
  test::FakePage::settle();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(page_.calls.size(), 2) << "the new panel reads the page again";
  // The old panel's answer arrives after it went: nothing happens.
  page_.calls.front()->answer.complete(QStringLiteral(R"(["https://a.example/"])"));
  // Lets the late answer be delivered, so a callback that still used the deleted panel would show
  // itself here.
  test::FakePage::settle();

  QPointer<QWidget> second = dock()->panel();
  inputs_.isOpen = false;
  workspace_->setInputs(inputs_);
  // Checked with no settle() in between, unlike the change of page above.
  EXPECT_TRUE(second.isNull()) << "closing drops the panel at once";
}

TEST_F(DevToolsDockTest, ShortSpacesLayTheirContentOutTallerInsideAScrollView) {
  open({1280, 800}, kNetworkTab);
  // Two scroll views are nested: contentViewport holds the dock's whole content, panelViewport
  // just the panel. A very low dock scrolls the outer one; a somewhat higher one scrolls the inner
  // one and keeps header and tabs in place.
  EXPECT_FALSE(dock()->contentViewport()->scrolls());
  EXPECT_FALSE(dock()->panelViewport()->scrolls());

  // 62 percent of 290 would be 179, and the 260 minimum from the dragging test does not fit
  // either, so the four-fifths limit decides: 290 * 0.8 = 232.
  workspace_->resize(1280, 290);
  test::FakePage::settle();
  // 290 high: the page keeps a fifth, so the dock is 232, under 240: its whole content is 360 high and
  // scrolls.
  EXPECT_EQ(dock()->height(), 232);
  EXPECT_TRUE(dock()->contentViewport()->scrolls());
  EXPECT_EQ(dock()->contentViewport()->widget()->height(), 360);

  workspace_->resize(1280, 560);
  test::FakePage::settle();
  // 347 high: the content fills it, leaving the panel area under 270, so the panel is 380 high.
  EXPECT_EQ(dock()->height(), 347);
  EXPECT_FALSE(dock()->contentViewport()->scrolls());
  EXPECT_TRUE(dock()->panelViewport()->scrolls());
  EXPECT_EQ(dock()->panelViewport()->widget()->height(), 380);
}

// Whether every ancestor up to the dock shows the whole widget.
bool inSight(const QWidget* widget, const QWidget* dock) {
  // The box starts in the widget's own coordinates, and each step adds the position within the
  // parent, so the offset of scrolled content counts too. The widget must be a descendant of dock,
  // because the walk ends there or at the first parent that cuts the box.
  QRect box = widget->rect();
  for (const QWidget* at = widget; at != dock; at = at->parentWidget()) {
    box.translate(at->pos());
    if (!at->parentWidget()->rect().contains(box)) return false;
  }
  return true;
}

// 560 high, the dock is 347 and leaves its panel area under 270, where a panel is laid out 380 high and
// scrolls.
TEST_F(DevToolsDockTest, EachPanelScrollsFromItsOwnTopAndTheConsoleKeepsItsCommandLineInSight) {
  open({1280, 560}, kConsoleTab);
  auto* console = qobject_cast<ConsolePanel*>(dock()->panel());
  ASSERT_NE(console, nullptr);
  EXPECT_TRUE(inSight(console->input(), dock()));
  // The console pointer is used again after this, so resizing has to keep the panel.
  workspace_->resize(1280, 800);
  test::FakePage::settle();
  EXPECT_TRUE(inSight(console->input(), dock()));

  open({1280, 560}, kNetworkTab);
  ASSERT_TRUE(dock()->panelViewport()->scrolls());
  // Each tab differs from the one before, beginning with Network above; asking for the same tab
  // and page again would keep the old panel and test nothing.
  for (const int tab : {kApplicationTab, kSourcesTab, kNetworkTab}) {
    QScrollBar* before = dock()->panelViewport()->verticalScrollBar();
    before->setValue(before->maximum());
    // Without a real scroll away from the top, the check for 0 below would pass by itself.
    ASSERT_GT(before->value(), 0);
    open({1280, 560}, tab);
    EXPECT_TRUE(dock()->panelViewport()->scrolls()) << tab;
    EXPECT_EQ(dock()->panelViewport()->verticalScrollBar()->value(), 0) << tab;
  }
}

}  // namespace
