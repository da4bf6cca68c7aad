/*
 * Grants a page the notification permission, resets it through the controller and checks that a
 * fresh load no longer has it. The page asks only when its address ends in `?ask` and posts the
 * answer as a web message. The later loads leave the query out, so they read the stored state
 * without asking again.
 */
#include "native_webview_fixture.h"

namespace {

using test::html;
using test::NativeWebviewTest;
using webview_windows::WebviewPermissionDecision;
using webview_windows::WebviewPermissionKind;

// The engine keeps an answer for the origin and later checks read it, so a grant the app ends must end
// there too, or the reloaded page would still hold it.
TEST_F(NativeWebviewTest, AResetPermissionIsNoLongerGrantedAfterAReload) {
  server_.route(
      "GET", "/page",
      html("<html><body><script>"
           "if (location.search === '?ask') {"
           "  Notification.requestPermission().then(function (a) { window.chrome.webview.postMessage(a); });"
           "}"
           "</script></body></html>"));
  auto controller = createView();
  controller->setPermissionRequested(
      [](QString, WebviewPermissionKind, bool) -> QCoro::Task<WebviewPermissionDecision> {
        co_return WebviewPermissionDecision::allow;
      });
  std::vector<std::string> messages;
  auto subscription = controller->webMessage().listen(
      [&messages](const nlohmann::ordered_json& m) { messages.push_back(m.dump()); });
  test::runTask(controller->loadUrl(server_.url(QStringLiteral("/page?ask")).toString()));
  ASSERT_TRUE(waitFor([&messages] { return !messages.empty(); }));
  // `dump()` writes JSON, so the expected text includes the quotes.
  ASSERT_EQ(messages[0], R"("granted")");

  const auto permissionAfterLoad = [&] {
    const QString url = server_.url(QStringLiteral("/page")).toString();
    test::runTask(controller->loadUrl(url));
    // On the first call the old address still ends in `?ask`, so a match shows that the new
    // document is in place.
    EXPECT_TRUE(waitFor([&] {
      return test::runTask(controller->executeScriptInPageWorld(QStringLiteral("location.href"))) ==
             url.toStdString();
    }));
    return test::runTask(controller->executeScriptInPageWorld(QStringLiteral("Notification.permission")));
  };
  EXPECT_EQ(permissionAfterLoad(), "granted") << "the engine remembers the answer";

  QString origin = server_.url(QStringLiteral("/")).toString();
  // An origin has no trailing slash, unlike the address of the root path.
  origin.chop(1);
  test::runTask(controller->resetPermission(origin, WebviewPermissionKind::notifications));
  // Either "default" or "denied" would pass.
  EXPECT_NE(permissionAfterLoad(), "granted");
}

}  // namespace
