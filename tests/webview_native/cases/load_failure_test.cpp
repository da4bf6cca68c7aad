#include "native_webview_fixture.h"

#include "foundation/subscription.h"
#include "plugins/webview/web_error_status.h"
#include "webview_windows/webview_enums.h"

#include <QDir>
#include <QTcpServer>
#include <QTest>

#include <optional>
#include <vector>

namespace {

using plugins::webview::WebErrorCode;
using test::html;
using test::NativeWebviewTest;
using webview_windows::LoadingState;

TEST(WebErrorForLoadTest, ServerAnswersArePagesAndNetworkFailuresAreErrors) {
  using Domain = QWebEngineLoadingInfo::ErrorDomain;
  struct Case {
    Domain domain;
    int code;
    std::optional<WebErrorCode> expected;
  };
  const Case cases[] = {
      {Domain::NoErrorDomain, 0, std::nullopt},
      // Qt reports the status of every HTTP answer, 200 included, in this domain.
      {Domain::HttpStatusCodeDomain, 200, std::nullopt},
      {Domain::HttpStatusCodeDomain, 404, std::nullopt},
      {Domain::HttpStatusCodeDomain, 500, std::nullopt},
      {Domain::HttpStatusCodeDomain, 401, WebErrorCode::validAuthenticationCredentialsRequired},
      {Domain::HttpStatusCodeDomain, 407, WebErrorCode::validProxyAuthenticationRequired},
      // Failures of the HTTP exchange itself carry network error numbers.
      {Domain::HttpErrorDomain, -310, WebErrorCode::redirectFailed},
      {Domain::HttpErrorDomain, -312, WebErrorCode::cannotConnect},
      {Domain::HttpErrorDomain, -320, WebErrorCode::errorHttpInvalidServerResponse},
      {Domain::ConnectionErrorDomain, -102, WebErrorCode::cannotConnect},
      {Domain::DnsErrorDomain, -105, WebErrorCode::hostNameNotResolved},
      {Domain::CertificateErrorDomain, -202, WebErrorCode::certificateIsInvalid},
      {Domain::InternalErrorDomain, -9999, WebErrorCode::unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plugins::webview::webErrorForLoad(c.domain, c.code), c.expected)
        << static_cast<int>(c.domain) << " " << c.code;
  }
}

// A loopback port that nothing listens on.
quint16 closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}

// A view that records what it reports, with a way to wait for the end of each load.
class LoadFailureTest : public NativeWebviewTest {
 protected:
  void SetUp() override {
    NativeWebviewTest::SetUp();
    server_.route("GET", "/index", html("<html><head><title>Index</title></head><body>index</body></html>"));
    server_.route("GET", "/image", html("<html><head><title>Image</title></head><body>image</body></html>"));
    server_.route("GET", "/loop", test::FakeReply::redirect(302, "/loop"));
    controller_ = createView();
    subscriptions_.push_back(controller_->loadingState().listen([this](LoadingState state) {
      if (state == LoadingState::navigationCompleted) ++completed_;
    }));
    subscriptions_.push_back(controller_->onLoadError().listen([this](webview_windows::WebErrorStatus s) {
      errors_.push_back(webview_windows::webErrorStatusName(s));
    }));
    subscriptions_.push_back(controller_->url().listen([this](const QString& url) { urls_.push_back(url); }));
    subscriptions_.push_back(
        controller_->historyChanged().listen([this](const webview_windows::HistoryChanged& h) {
          history_ = {h.canGoBack, h.canGoForward};
        }));
  }

  // Loads the address and waits until the view stopped loading it.
  void load(const QString& url) {
    const int before = completed_;
    test::runTask(controller_->loadUrl(url));
    ASSERT_TRUE(waitFor([&] { return completed_ > before; }, 30000)) << url.toStdString();
  }

  QString pageText() {
    return QString::fromStdString(test::runTask(controller_->executeScript(QStringLiteral(
                                                    "document.body ? document.body.innerText : ''")))
                                      .get<std::string>());
  }

  std::shared_ptr<webview_windows::WebviewController> controller_;
  std::vector<foundation::Subscription> subscriptions_;
  int completed_ = 0;
  std::vector<QString> errors_;
  std::vector<QString> urls_;
  // Back and Forward as last reported.
  std::pair<bool, bool> history_;
};

TEST_F(LoadFailureTest, AnHttpErrorWithABodyIsShownAsThePage) {
  server_.route("GET", "/missing",
                test::FakeReply::text("<html><body><h1>Nothing here</h1></body></html>", 404, "text/html"));
  load(server_.url("/missing").toString());
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(pageText(), QStringLiteral("Nothing here"));
  EXPECT_EQ(urls_.back(), server_.url("/missing").toString());
}

// A server's question for a user name and password is answered with none: the page shows the server's own
// refusal after one request, and no credentials, not even empty ones, ever go out, also not to a frame of
// another site that would take any.
TEST_F(LoadFailureTest, AnHttpSignInQuestionIsDeclinedAndNoCredentialsAreSent) {
  std::vector<std::optional<QByteArray>> asked;
  server_.route("GET", "/secret", [&asked](const test::FakeRequest& request) {
    asked.push_back(request.header("Authorization"));
    if (request.header("Authorization")) return html("<html><body>signed in</body></html>");
    test::FakeReply refusal = test::FakeReply::text("<html><body>denied</body></html>", 401, "text/html");
    refusal.headers.append({QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"staff\"")});
    return refusal;
  });
  QUrl otherSite = server_.url("/secret");
  otherSite.setHost(QStringLiteral("localhost"));
  server_.route("GET", "/framed",
                html("<html><body><iframe src=\"" + otherSite.toEncoded() + "\"></iframe></body></html>"));
  const struct {
    const char* name;
    QString address;
  } cases[] = {{"the page", server_.url("/secret").toString()},
               {"the page again", server_.url("/secret").toString()},
               {"a frame of another site", server_.url("/framed").toString()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    load(c.address);
    ASSERT_TRUE(waitFor([&] { return !asked.empty(); }));
    // A question answered with credentials would bring the next request now.
    QTest::qWait(test::kQuietWaitMs);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked.front().has_value()) << asked.front()->toStdString();
    if (c.address.endsWith(u"/secret")) {
      EXPECT_EQ(pageText(), QStringLiteral("denied"));
    }
  }
}

TEST_F(LoadFailureTest, NetworkFailuresAreReportedWithTheirStatus) {
  const std::pair<QString, const char*> cases[] = {
      {QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()), "WebErrorStatusCannotConnect"},
      // A port browsers never connect to.
      {QStringLiteral("http://127.0.0.1:6000/"), "WebErrorStatusCannotConnect"},
      {server_.url("/loop").toString(), "WebErrorStatusRedirectFailed"},
  };
  for (const auto& [url, status] : cases) {
    errors_.clear();
    load(url);
    EXPECT_EQ(errors_, std::vector<QString>{QString::fromLatin1(status)}) << url.toStdString();
  }
}

TEST_F(LoadFailureTest, BackFromAFailedLoadReturnsToThePageBeforeIt) {
  load(server_.url("/index").toString());
  load(server_.url("/image").toString());
  load(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
  ASSERT_EQ(errors_.size(), 1U);

  urls_.clear();
  int before = completed_;
  test::runTask(controller_->goBack());
  ASSERT_TRUE(waitFor([&] { return completed_ > before; }));
  EXPECT_EQ(urls_, std::vector<QString>{server_.url("/image").toString()});
  EXPECT_EQ(pageText(), QStringLiteral("image"));

  // The next Back goes on through the history as usual.
  before = completed_;
  test::runTask(controller_->goBack());
  ASSERT_TRUE(
      waitFor([&] { return completed_ > before && !urls_.empty() && urls_.back().endsWith("/index"); }));
  EXPECT_EQ(pageText(), QStringLiteral("index"));
}

// A failed address is a step on from the page it was typed on, as a page that loaded would be: the
// pages ahead of that page are left behind, and Back returns to it even where the page itself has
// nothing behind it.
TEST_F(LoadFailureTest, AFailedLoadIsAStepOnFromThePageItWasTypedOn) {
  const QString failing = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
  load(server_.url("/index").toString());
  load(server_.url("/image").toString());
  int before = completed_;
  test::runTask(controller_->goBack());
  ASSERT_TRUE(waitFor([&] { return completed_ > before && pageText() == QStringLiteral("index"); }));
  ASSERT_EQ(history_, std::make_pair(false, true));

  load(failing);
  ASSERT_EQ(errors_.size(), 1U);
  EXPECT_EQ(history_, std::make_pair(true, false)) << "Back and Forward on the failed address";
  ASSERT_FALSE(urls_.empty());
  EXPECT_EQ(urls_.back(), failing);

  urls_.clear();
  before = completed_;
  test::runTask(controller_->goBack());
  ASSERT_TRUE(waitFor([&] { return completed_ > before; }));
  EXPECT_EQ(urls_, std::vector<QString>{server_.url("/index").toString()});
  EXPECT_EQ(pageText(), QStringLiteral("index"));
  EXPECT_EQ(history_, std::make_pair(false, true)) << "Back and Forward on the page before it";

  // Forward tries the failed address again; the page left behind is never asked for.
  server_.clearRequests();
  before = completed_;
  test::runTask(controller_->goForward());
  ASSERT_TRUE(waitFor([&] { return completed_ > before; }, 30000));
  EXPECT_EQ(errors_.size(), 2U);
  EXPECT_TRUE(server_.requests().isEmpty());
  EXPECT_EQ(urls_.back(), failing);
  EXPECT_EQ(history_, std::make_pair(true, false));
}

// A link the page follows to an address that fails: the tab is on that address, titled by its host, and
// Back returns to the page with the link.
TEST_F(LoadFailureTest, ALinkThatFailsShowsItsAddressAndBackReturnsToThePage) {
  // Shown as the link wrote it, "%20" and all.
  const QString failing = QStringLiteral("http://127.0.0.1:%1/gone%20away").arg(closedPort());
  std::vector<QString> titles;
  auto watching = controller_->title().listen([&titles](const QString& t) { titles.push_back(t); });
  load(server_.url("/index").toString());
  const int before = completed_;
  test::runTask(controller_->executeScript(QStringLiteral("location.href = '%1'; 0").arg(failing)));
  ASSERT_TRUE(waitFor([&] { return completed_ > before && !errors_.empty(); }, 30000));
  ASSERT_FALSE(urls_.empty());
  EXPECT_EQ(urls_.back(), failing);
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.back(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(history_, std::make_pair(true, false));

  test::runTask(controller_->goBack());
  ASSERT_TRUE(waitFor([&] { return urls_.back() == server_.url("/index").toString(); }));
  EXPECT_EQ(titles.back(), QStringLiteral("Index"));
}

// Titled as a page without a title on that host is: without a leading "www.". Names under "localhost" reach
// this machine, so the load fails at the closed port rather than at a name lookup.
TEST_F(LoadFailureTest, AFailedLoadIsTitledByItsHostAsTheAddressFieldShowsIt) {
  std::vector<QString> titles;
  auto watching = controller_->title().listen([&titles](const QString& t) { titles.push_back(t); });
  load(QStringLiteral("http://www.xn--btwarden-tkb.localhost:%1/v").arg(closedPort()));
  ASSERT_FALSE(errors_.empty());
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.back(), QStringLiteral("xn--btwarden-tkb.localhost"));
}

TEST_F(LoadFailureTest, BackAfterAnAddressThatTurnedOutADownloadGoesBackFromTheShownPage) {
  test::FakeReply file = test::FakeReply::text("file body", 200, "application/octet-stream");
  file.headers.append(
      std::pair<QByteArray, QByteArray>("Content-Disposition", "attachment; filename=\"report.bin\""));
  server_.route("GET", "/report.bin", file);
  const QString folder = dataPath(QStringLiteral("downloads"));
  QDir().mkpath(folder);
  test::runTask(controller_->setDownloadDirectory(folder));
  bool downloaded = false;
  auto downloads = controller_->browserEvents().listen([&downloaded](const nlohmann::ordered_json& e) {
    downloaded = downloaded || (e.value("kind", "") == "download" && e.value("state", 0) == 2);
  });
  load(server_.url("/index").toString());
  load(server_.url("/image").toString());
  test::runTask(controller_->loadUrl(server_.url("/report.bin").toString()));
  ASSERT_TRUE(waitFor([&downloaded] { return downloaded; }, 30000));

  test::runTask(controller_->goBack());
  ASSERT_TRUE(waitFor([&] { return !urls_.empty() && urls_.back().endsWith("/index"); }, 30000));
  EXPECT_TRUE(waitFor([&] { return pageText() == QStringLiteral("index"); }));
}

TEST_F(LoadFailureTest, RetryAfterAFailedLoadAsksForTheFailedAddressAgain) {
  load(server_.url("/image").toString());
  load(server_.url("/loop").toString());
  ASSERT_EQ(errors_.size(), 1U);
  server_.clearRequests();

  const int before = completed_;
  test::runTask(controller_->reload());
  ASSERT_TRUE(waitFor([&] { return completed_ > before; }, 30000));
  ASSERT_FALSE(server_.requests().isEmpty());
  EXPECT_EQ(server_.requests().front().path, "/loop");
  EXPECT_EQ(errors_.size(), 2U);
}

}  // namespace
