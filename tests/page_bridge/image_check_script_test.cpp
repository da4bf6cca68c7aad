/*
 * Checks that the script ImageCheckScript builds for an address settles to "loaded" for an image
 * the server sends, and to "failed" for a 404 or for HTML. The web view first opens a page of the
 * local server, so the session cookie is set before the image is asked for. check() starts the
 * script and then polls a window variable until the promise has put a string there.
 */
#include "varnel/browser/image_check_script.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "web_view_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using varnel::browser::ImageCheckScript;

QByteArray onePixelPng() {
  QImage image(1, 1, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// Runs the check in the isolated world and waits for what it settles to.
QString check(test::WebViewFixture& fixture, const QString& url) {
  // The promise settles after this call has returned, so its result is left in a variable.
  // Clearing that first keeps a second check on the same page from reading the outcome of the one
  // before.
  fixture.evaluate(
      QStringLiteral("window.__check = null; (%1).then(function (r) { window.__check = r; }); return 1;")
          .arg(ImageCheckScript::forUrl(url)));
  QString outcome;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const auto value = fixture.evaluate(QStringLiteral("return window.__check;"));
        if (value.is_string()) outcome = QString::fromStdString(value.get<std::string>());
        return !outcome.isEmpty();
      },
      test::kEventWaitMs));
  return outcome;
}

TEST(ImageCheckScriptTest, LoadsTheImageAsThePageWithItsCookies) {
  test::FakeHttpServer server;
  test::FakeReply page = test::FakeReply::text("<html><body>page</body></html>", 200, "text/html");
  page.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "session=abc; Path=/"));
  server.route("GET", "/page", page);
  server.route("GET", "/image.png", [](const test::FakeRequest& request) {
    // The image goes only to a request with the page's cookie, so "loaded" below proves that the
    // cookie was sent.
    const bool signedIn = request.header("Cookie").value_or(QByteArray()).contains("session=abc");
    return signedIn ? test::FakeReply::text(onePixelPng(), 200, "image/png")
                    : test::FakeReply::text("no", 404);
  });
  server.route("GET", "/missing.png", test::FakeReply::text("gone", 404));
  test::WebViewFixture fixture;
  fixture.load(server.url(QStringLiteral("/page")));

  EXPECT_EQ(check(fixture, server.url(QStringLiteral("/image.png")).toString()), QStringLiteral("loaded"));
  EXPECT_EQ(check(fixture, server.url(QStringLiteral("/missing.png")).toString()), QStringLiteral("failed"));
  // This address answers with status 200 but with HTML: a good status alone does not count as
  // loaded.
  EXPECT_EQ(check(fixture, server.url(QStringLiteral("/page")).toString()), QStringLiteral("failed"));
}

}  // namespace
