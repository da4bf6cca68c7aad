#include "fake_http_server.h"
#include "program_window_fixture.h"

#include <gtest/gtest.h>

namespace {

// A long page of one colour that tells the server where it is scrolled to each time it scrolls.
const QByteArray kLongPage = R"html(<html><head><title>Long</title></head>
<body style="margin:0"><div style="height:6000px;background:#d01010"></div>
<script>addEventListener('scroll', () => fetch('/scrolled?' + Math.round(scrollY)));</script></body></html>)html";

class FindKeysProgramTest : public test::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    server_.route("GET", "/long", test::FakeReply::text(kLongPage, 200, "text/html; charset=utf-8"));
    server_.fallback([](const test::FakeRequest&) { return test::FakeReply::text("", 204); });
  }

  // Where the page last said it is scrolled to; 0 before it scrolled.
  int scrollY() const {
    for (qsizetype i = server_.requests().size() - 1; i >= 0; --i) {
      const test::FakeRequest& request = server_.requests().at(i);
      if (request.path == "/scrolled") return request.target.mid(request.target.indexOf('?') + 1).toInt();
    }
    return 0;
  }

  test::FakeHttpServer server_;
};

// Ctrl+F, then Escape: the keys pressed next scroll the page, without a click into it first.
TEST_F(FindKeysProgramTest, EscapeFromFindGivesThePageItsScrollKeys) {
  start(server_.url(QStringLiteral("/long")).toString());
  expectShown("#d01010", "the start address");
  // The page takes the keys, as a click into it gives them.
  click(0.5, 0.6, 1);

  for (const char* key : {"Next", "Down"}) {
    SCOPED_TRACE(key);
    const int before = scrollY();
    keys(QStringLiteral("ctrl+f"));
    keys(QStringLiteral("Escape"));
    pressKeys(QString::fromLatin1(key));
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrollY() > before; }, test::kEventWaitMs))
        << "the page stayed at " << before;
  }
}

}  // namespace
