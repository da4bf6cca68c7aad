#include "varnel/browser/agent/assistant_permission_controller.h"
#include "varnel/browser/widgets/assistant/assistant_permission_host.h"
#include "varnel/browser/widgets/assistant/assistant_permission_sheet.h"
#include "varnel/browser/widgets/assistant/permission_sheet_rules.h"
#include "varnel/browser/widgets/site_icon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "run_task.h"

using namespace Qt::StringLiterals;

namespace {

using varnel::AgentAction;
using varnel::AgentActionType;
using varnel::browser::AssistantPermissionController;
using varnel::browser::AssistantPermissionRequest;
using varnel::browser::PermissionRequestPtr;

PermissionRequestPtr request(
    AgentActionType type, varnel::AgentArguments arguments, const QString& pageUrl, bool isPrivate = false,
    std::function<bool()> isCurrent = [] { return true; }, std::optional<QString> tabId = u"a"_s) {
  return std::make_shared<const AssistantPermissionRequest>(
      AgentAction{u"x1"_s, type, u"Enter city"_s, varnel::AgentActionStatus::proposed, true,
                  std::move(arguments)},
      std::move(tabId), pageUrl, std::move(isCurrent), std::weak_ptr<varnel::app::AgentNotifier>(),
      isPrivate);
}

struct ContentRow {
  const char* name;
  PermissionRequestPtr request;
  QString subtitle;
  QString target;
  bool siteIcon;
  QString permission;
};

TEST(PermissionSheetTest, TheSheetSaysWhatActsWhereAndOnWhatTerms) {
  const QString website = u"The assistant wants to interact with a website."_s;
  const QString browser = u"The assistant wants to perform a browser action."_s;
  const QString once = u"This approval applies to this action once."_s;
  const ContentRow rows[] = {
      {"a generic confirmation",
       request(AgentActionType::navigate, {{u"url"_s, u"https://news.test/a"_s}}, u"https://site.test/"_s),
       website, u"news.test"_s, true, once},
      {"a fill on the page",
       request(AgentActionType::fillForm, {{u"elementId"_s, u"p1"_s}}, u"https://site.test/form"_s), website,
       u"site.test"_s, true,
       u"Review the details before filling permitted fields on https://site.test. The website may receive "
       u"each "
       u"field as it is filled. This does not submit the form.\n\n"_s +
           once},
      {"a private tab", request(AgentActionType::fillForm, {}, u"https://site.test/form"_s, true), website,
       u"site.test"_s, false, QString()},
      {"the home page", request(AgentActionType::savePdf, {}, u"varnel://home"_s), browser, u"This browser"_s,
       false, once},
  };
  for (const ContentRow& row : rows) {
    SCOPED_TRACE(row.name);
    const varnel::browser::PermissionSheetContent content =
        varnel::browser::permissionSheetContent(*row.request);
    EXPECT_EQ(content.subtitle, row.subtitle);
    EXPECT_EQ(content.targetName, row.target);
    EXPECT_EQ(content.showSiteIcon, row.siteIcon);
    if (!row.permission.isEmpty()) {
      EXPECT_EQ(content.permissionText, row.permission);
    }
  }
}

TEST(PermissionSheetTest, TheControllerAnswersEachRequestOnce) {
  AssistantPermissionController controller;
  bool current = true;
  const PermissionRequestPtr first = request(AgentActionType::fillForm, {}, u"https://site.test/"_s);
  const PermissionRequestPtr second =
      request(AgentActionType::fillForm, {}, u"https://site.test/"_s, false, [&current] { return current; });
  auto firstAnswer = controller.request(first);
  EXPECT_EQ(controller.state(), first);
  auto secondAnswer = controller.request(second);
  EXPECT_TRUE(first->isAnswered()) << "a new question answers the old one no";
  EXPECT_EQ(controller.state(), second);
  controller.resolve(first, true);
  EXPECT_EQ(controller.state(), second) << "only the question on show can be answered";
  current = false;
  controller.resolve(second, true);
  EXPECT_EQ(controller.state(), nullptr);
  EXPECT_FALSE(test::runTask(second->answer()));
  EXPECT_FALSE(test::runTask(first->answer()));
}

struct HostRow {
  const char* name;
  std::function<void(varnel::browser::AssistantPermissionHost&)> answer;
  bool allowed;
};

TEST(PermissionSheetTest, TheSheetOverTheAssistantAnswersByItsButtonsTheScrimAndEscape) {
  const HostRow rows[] = {
      {"Deny", [](auto& host) { QTest::mouseClick(host.sheet()->denyButton(), Qt::LeftButton); }, false},
      {"Allow once", [](auto& host) { QTest::mouseClick(host.sheet()->allowButton(), Qt::LeftButton); },
       true},
      {"the scrim", [](auto& host) { QTest::mouseClick(host.overlay(), Qt::LeftButton, {}, QPoint(5, 5)); },
       false},
      {"Escape", [](auto& host) { QTest::keyClick(host.sheet()->denyButton(), Qt::Key_Escape); }, false},
  };
  for (const HostRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto controller = std::make_shared<AssistantPermissionController>();
    varnel::browser::AssistantPermissionHost host(controller, u"a"_s, new QLabel(u"The assistant"_s),
                                                  nullptr);
    varnel::browser::AssistantPermissionHost other(controller, u"b"_s, new QLabel(u"Another assistant"_s),
                                                   nullptr);
    host.resize(400, 600);
    host.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.activateWindow();
    const PermissionRequestPtr asked = request(AgentActionType::fillForm, {}, u"https://site.test/"_s);
    auto answer = controller->request(asked);
    ASSERT_TRUE(host.overlay());
    EXPECT_EQ(other.overlay(), nullptr) << "another conversation's assistant shows nothing";
    EXPECT_EQ(host.overlay()->objectName(), u"assistant-permission-overlay"_s);
    EXPECT_EQ(host.sheet()->objectName(), u"assistant-permission-sheet"_s);
    EXPECT_EQ(host.focusWidget(), host.sheet()->denyButton()) << "\"Deny\" takes the focus";
    EXPECT_EQ(host.sheet()->findChild<varnel::browser::SiteIcon*>() != nullptr, true);
    row.answer(host);
    EXPECT_TRUE(asked->isAnswered());
    EXPECT_EQ(test::runTask(asked->answer()), row.allowed);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.overlay(), nullptr);
  }
}

TEST(PermissionSheetTest, TheButtonsShowWithoutScrollingWhereTheAssistantHasRoomForTheWholeQuestion) {
  auto controller = std::make_shared<AssistantPermissionController>();
  varnel::browser::AssistantPermissionHost host(controller, u"a"_s, new QLabel(u"The assistant"_s), nullptr);
  host.resize(376, 615);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  auto answer = controller->request(request(AgentActionType::fillForm, {}, u"http://127.0.0.1:47311/form"_s));
  ASSERT_TRUE(host.sheet());
  QCoreApplication::processEvents();
  const QRect allow(host.sheet()->allowButton()->mapTo(&host, QPoint(0, 0)),
                    host.sheet()->allowButton()->size());
  EXPECT_TRUE(host.sheet()->geometry().contains(allow)) << "the sheet reaches below \"Allow once\"";
  EXPECT_LT(host.sheet()->height(), host.height()) << "the scrim still shows above the sheet";
  controller->cancel();
}

TEST(PermissionSheetTest, APrivateRequestShowsNoSiteIconAndSwitchingTheConversationShowsTheSheet) {
  auto controller = std::make_shared<AssistantPermissionController>();
  varnel::browser::AssistantPermissionHost host(controller, u"b"_s, new QLabel(u"The assistant"_s), nullptr);
  host.resize(400, 600);
  const PermissionRequestPtr asked = request(AgentActionType::fillForm, {}, u"https://site.test/"_s, true);
  auto answer = controller->request(asked);
  EXPECT_EQ(host.overlay(), nullptr);
  host.setTabId(u"a"_s);
  ASSERT_TRUE(host.sheet());
  EXPECT_EQ(host.sheet()->findChild<varnel::browser::SiteIcon*>(), nullptr);
  controller->cancel();
  EXPECT_FALSE(test::runTask(asked->answer()));
}

}  // namespace
