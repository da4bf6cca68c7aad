#include "fake_http_server.h"
#include "program_window_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A page that asks its question once the server says so, telling the server just before it asks and
// what the answer was.
QByteArray askingPage(const QByteArray& question, const QByteArray& body = {}) {
  return R"html(<html><head><title>Asker</title></head><body style="margin:0">)html" + body + R"html(<script>
const poll = setInterval(async () => {
  if (await (await fetch('/go')).text() !== 'yes') return;
  clearInterval(poll);
  navigator.sendBeacon('/asking');
  const answer = )html" +
         question + R"html(;
  fetch('/answered?' + encodeURIComponent(String(answer)));
}, 200);
</script></body></html>)html";
}

// A sign-in form whose password field fills the page; it tells the server what the field holds.
const QByteArray kSignInPage = R"html(<html><head><title>Sign in</title></head>
<body style="margin:0"><form action="/submitted" method="get">
<input id="secret" name="secret" type="password"
 style="box-sizing:border-box;width:100%;height:100vh;font-size:40px;background:#d0d010"></form>
<script>secret.addEventListener('input', () => fetch('/typed?' + encodeURIComponent(secret.value)));
secret.addEventListener('focus', () => fetch('/focused'));</script>
</body></html>)html";

// A note that fills the page and has the keys from the start; it tells the server what it holds.
const QByteArray kNote = R"html(<textarea id="note" autofocus
 style="box-sizing:border-box;width:100%;height:100vh;font-size:40px;background:#10d0d0"></textarea>
<script>note.addEventListener('input', () => fetch('/typed?' + encodeURIComponent(note.value)));</script>)html";

struct QuestionCase {
  const char* name;
  QByteArray question;
  // What the page is answered when the user opens the question and presses Escape.
  QByteArray dismissed;
};

class PageQuestionKeysTest : public test::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    server_.route("GET", "/go",
                  [this](const test::FakeRequest&) { return test::FakeReply::text(go_ ? "yes" : "no"); });
    server_.fallback([](const test::FakeRequest&) { return test::FakeReply::text("", 204); });
  }

  // The target of the latest request for `path`, if any came.
  std::optional<QByteArray> latest(const QByteArray& path) const {
    for (qsizetype i = server_.requests().size() - 1; i >= 0; --i) {
      if (server_.requests().at(i).path == path) return server_.requests().at(i).target;
    }
    return std::nullopt;
  }
  // Every request the server saw, for a failure's message.
  std::string seen() const {
    QByteArrayList targets;
    for (const test::FakeRequest& request : server_.requests()) targets.append(request.target);
    return targets.join(' ').toStdString();
  }
  bool arrived(const QByteArray& target) const {
    for (const test::FakeRequest& request : server_.requests()) {
      if (request.target == target) return true;
    }
    return false;
  }
  QString at(const QString& host, const char* path) const {
    return QStringLiteral("http://%1:%2%3").arg(host).arg(server_.port()).arg(QString::fromLatin1(path));
  }
  // Typed as a person types, into whatever has the keyboard now.
  static void typeSlowly(const QString& text) {
    test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), text});
  }

  test::FakeHttpServer server_;
  bool go_ = false;
};

class PageQuestionKeysProgramTest : public PageQuestionKeysTest,
                                    public ::testing::WithParamInterface<QuestionCase> {
 protected:
  void SetUp() override {
    PageQuestionKeysTest::SetUp();
    server_.route("GET", "/ask", test::FakeReply::text(askingPage(GetParam().question), 200, "text/html"));
    server_.route("GET", "/form", test::FakeReply::text(kSignInPage, 200, "text/html"));
  }
};

// A page in a background tab asks while the user types a password into a page in the tab in front: every
// key reaches the field, none the question, and Enter sends the user's form, not an answer. The question
// waits until the user opens its tab, and takes the keys then.
TEST_P(PageQuestionKeysProgramTest, TypingInTheTabInFrontNeverReachesAQuestionFromTheBackground) {
  startWindowManager();
  start(at(QStringLiteral("localhost"), "/ask"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/go").has_value(); }, test::kEventWaitMs));
  keys(QStringLiteral("ctrl+t"));
  QTest::qWait(300);
  typeAddress(QUrl(at(QStringLiteral("127.0.0.1"), "/form")));
  // A click reaches the page once it is on the screen.
  expectShown("#d0d010", "the sign-in page");
  click(0.5, 0.7, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/focused").has_value(); }, test::kEventWaitMs)) << seen();
  typeSlowly(QStringLiteral("ry-sta"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return arrived("/typed?ry-sta"); }, test::kEventWaitMs)) << seen();

  go_ = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/asking").has_value(); }, test::kEventWaitMs));
  typeSlowly(QStringLiteral("ple-9876"));
  pressKeys(QStringLiteral("Return"));
  QTest::qWait(500);
  EXPECT_FALSE(latest("/answered").has_value())
      << "the question was answered with " << latest("/answered")->toStdString();

  // Opened, the question has the keys.
  keys(QStringLiteral("ctrl+1"));
  QTest::qWait(500);
  pressKeys(QStringLiteral("Escape"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(latest("/answered")->toStdString(), ("/answered?" + GetParam().dismissed).toStdString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/submitted").has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(latest("/submitted")->toStdString(), "/submitted?secret=ry-staple-9876");
}

// The page in front asks while the user types a note into it: the words and the spaces between them
// answer nothing, and the question waits for the user's own answer.
TEST_F(PageQuestionKeysTest, TypingIntoThePageInFrontNeverAnswersItsOwnQuestion) {
  server_.route(
      "GET", "/note",
      test::FakeReply::text(askingPage("confirm('Subscribe to paid plan?')", kNote), 200, "text/html"));
  startWindowManager();
  start(at(QStringLiteral("127.0.0.1"), "/note"));
  expectShown("#10d0d0", "the note");
  click(0.5, 0.7, 1);
  typeSlowly(QStringLiteral("hello"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return arrived("/typed?hello"); }, test::kEventWaitMs)) << seen();

  go_ = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/asking").has_value(); }, test::kEventWaitMs));
  QTest::qWait(500);
  typeSlowly(QStringLiteral(" world this is a long note "));
  QTest::qWait(500);
  EXPECT_FALSE(latest("/answered").has_value())
      << "the question was answered with " << latest("/answered")->toStdString();

  pressKeys(QStringLiteral("Escape"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(latest("/answered")->toStdString(), "/answered?false");
}

INSTANTIATE_TEST_SUITE_P(
    Questions, PageQuestionKeysProgramTest,
    ::testing::Values(QuestionCase{"prompt", "prompt('Password?')", "null"},
                      QuestionCase{"confirm", "confirm('Subscribe to paid plan?')", "false"}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

}  // namespace
