#include "fake_backend.h"
#include "page_server_fixture.h"

#include "foundation/json.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A page that asks its question once the server says so, telling the server just before it asks and
// what the answer was.
QByteArray askingPage(const QByteArray& question, const QByteArray& body = {}) {
  return R"html(<html><head><title>Asker</title></head><body style="margin:0">)html" + body + R"html(<script>
let asked = false;
const poll = setInterval(async () => {
  if (await (await fetch('/go')).text() !== 'yes' || asked) return;
  asked = true;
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

class PageQuestionKeysTest : public test::PageServerTest {
 protected:
  // Typed as a person types, into whatever has the keyboard now.
  static void typeSlowly(const QString& text) {
    test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), text});
  }
  // A run of typing, one key every tenth of a second: far quicker than the pause that ends a run.
  static void typeRun(const QString& text) {
    test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), text});
  }

  // Whether the page, `colour` where nothing covers it, lies dimmed under a question near its lower left
  // corner, within the time.
  bool questionShown(const QColor& colour) {
    const QColor dimmed(colour.red() * 3 / 5, colour.green() * 3 / 5, colour.blue() * 3 / 5);
    return screenShows(
        {{0.08, 0.85}}, [&dimmed](const QColor& seen) { return test::nearColour(seen, dimmed); },
        test::kEventWaitMs);
  }

  // The page that asks when told to in a first tab, and `path` opened in a second tab in front of it.
  void openInFrontOfTheAskingPage(const char* path) {
    start(at("/ask", QStringLiteral("localhost")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/go").has_value(); }, test::kEventWaitMs));
    keys(QStringLiteral("ctrl+t"));
    QTest::qWait(300);
    typeAddress(QUrl(at(path)));
  }

  // The sign-in page in front has the keys in its field: a click reaches it once it is on the screen.
  void clickIntoTheSignInPage() {
    expectShown("#d0d010", "the sign-in page");
    click(0.5, 0.7, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/focused").has_value(); }, test::kEventWaitMs))
        << seen();
  }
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
  ASSERT_NO_FATAL_FAILURE(openInFrontOfTheAskingPage("/form"));
  ASSERT_NO_FATAL_FAILURE(clickIntoTheSignInPage());
  typeSlowly(QStringLiteral("ry-sta"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return arrived("/typed?ry-sta"); }, test::kEventWaitMs)) << seen();

  go_ = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/asking").has_value(); }, test::kEventWaitMs));
  typeSlowly(QStringLiteral("ple-9876"));
  pressKeys(QStringLiteral("Return"));
  expectUnansweredAfterAMoment();

  // Opened, the question has the keys once the user has stopped typing.
  keys(QStringLiteral("ctrl+1"));
  ASSERT_TRUE(questionHasKeys()) << "screen: " << saveShot(QStringLiteral("opened")).toStdString();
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
  start(at("/note"));
  expectShown("#10d0d0", "the note");
  click(0.5, 0.7, 1);
  typeSlowly(QStringLiteral("hello"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return arrived("/typed?hello"); }, test::kEventWaitMs)) << seen();

  go_ = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/asking").has_value(); }, test::kEventWaitMs));
  QTest::qWait(500);
  typeSlowly(QStringLiteral(" world this is a long note "));
  expectUnansweredAfterAMoment();

  ASSERT_TRUE(questionHasKeys()) << "screen: " << saveShot(QStringLiteral("note")).toStdString();
  pressKeys(QStringLiteral("Escape"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(latest("/answered")->toStdString(), "/answered?false");
}

// A page that asks once the keys have left it for the browser's own field, when the server says so.
const QByteArray kAskingOnBlur = R"html(<html><head><title>Leaving</title></head>
<body style="margin:0;background:#d0d010"><script>
window.addEventListener('blur', () => {
  let asked = false;
  const poll = setInterval(async () => {
    if (await (await fetch('/go')).text() !== 'yes' || asked) return;
    asked = true;
    clearInterval(poll);
    navigator.sendBeacon('/asking');
    navigator.sendBeacon('/answered?' + encodeURIComponent(String(prompt('Your name?'))));
  }, 200);
}, {once: true});
</script></body></html>)html";

// The browser's own fields the page's question must leave alone.
enum class BrowserField { address, assistant };

class BrowserFieldKeysProgramTest : public PageQuestionKeysTest,
                                    public ::testing::WithParamInterface<BrowserField> {
 protected:
  void SetUp() override {
    PageQuestionKeysTest::SetUp();
    server_.route("GET", "/leaving", test::FakeReply::text(kAskingOnBlur, 200, "text/html"));
    // The assistant answers through a stand-in backend; it reads no page, which waits for its answer.
    const foundation::Json privacy{{"cloudAiEnabled", true},
                                   {"aiConsentVersion", 1},
                                   {"backendEnabled", true},
                                   {"sharePageContext", false}};
    const foundation::Json preferences{
        {"varnel_onboarding_version", 1},
        {"varnel_privacy_settings_v1", foundation::dumpJson(privacy).toStdString()},
        {"varnel_backend_url", backend_.origin().toStdString()}};
    QFile file(dir_.filePath(QStringLiteral("config/varnel/preferences.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(foundation::dumpJsonUtf8(preferences));
  }

  test::FakeBackend backend_;
};

// The page asks the moment the user is typing into a field of the browser's own: the address field, or the
// assistant's box. The question shows over its page: the rest of what the user types and the Return go to
// the field, and the question gets only the answer the user gives it, or, when the Return opens the address
// typed in its tab, the answer Cancel gives.
TEST_P(BrowserFieldKeysProgramTest, AQuestionTimedToTheKeysLeavingThePageTakesNoneFromTheBrowsersField) {
  const QColor pageColour(QStringLiteral("#d0d010"));
  startWindowManager();
  start(at("/leaving"));
  expectShown("#d0d010", "the asking page");
  click(0.5, 0.7, 1);
  QString first;
  QString rest;
  if (GetParam() == BrowserField::address) {
    keys(QStringLiteral("ctrl+l"));
    first = QStringLiteral("127.0.0.1:");
    rest = QStringLiteral("%1/page/typedaddr").arg(server_.port());
  } else {
    keys(QStringLiteral("ctrl+shift+a"));
    QTest::qWait(500);
    // The assistant's box, at the foot of its panel.
    click(0.82, 0.889, 1);
    first = QStringLiteral("how do I water ");
    rest = QStringLiteral("tomatoes in the garden");
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/go").has_value(); }, test::kEventWaitMs))
      << "the page did not see its keys leave";
  typeRun(first);
  go_ = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/asking").has_value(); }, test::kEventWaitMs));
  ASSERT_TRUE(questionShown(pageColour))
      << "screen: " << saveShot(QStringLiteral("field-asked")).toStdString();
  typeRun(rest);
  pressKeys(QStringLiteral("Return"));
  if (GetParam() == BrowserField::address) {
    // The address entered in the tab that asks answers its question as Cancel would, and opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs));
    EXPECT_EQ(latest("/answered")->toStdString(), "/answered?null");
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrived("/page/typedaddr"); }, test::kEventWaitMs)) << seen();
    return;
  }
  expectUnansweredAfterAMoment();

  // The box takes Return as a new line; its send button sends.
  click(0.969, 0.939, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !backend_.requestsTo(test::FakeBackend::kChatPath).isEmpty(); },
                              test::kEventWaitMs))
      << "the assistant sent nothing (screen: " << saveShot(QStringLiteral("assistant")).toStdString() << ")";
  const QList<test::FakeRequest> chats = backend_.requestsTo(test::FakeBackend::kChatPath);
  EXPECT_TRUE(chats.first().body.contains((first + rest).toUtf8())) << chats.first().body.toStdString();
  // A click gives the question the keys once the user has stopped typing; Escape dismisses it.
  click(0.08, 0.85, 1);
  // The question stands in the middle of the page, left of the assistant's panel.
  ASSERT_TRUE(questionHasKeys(0.4)) << "screen: " << saveShot(QStringLiteral("field-clicked")).toStdString();
  pressKeys(QStringLiteral("Escape"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(latest("/answered")->toStdString(), "/answered?null");
}

INSTANTIATE_TEST_SUITE_P(Fields, BrowserFieldKeysProgramTest,
                         ::testing::Values(BrowserField::address, BrowserField::assistant),
                         [](const ::testing::TestParamInfo<BrowserField>& info) {
                           return std::string(info.param == BrowserField::address ? "addressField"
                                                                                  : "assistantBox");
                         });

// A note that fills the page and has the keys; the page asks at the key the address names: the nth key
// pressed (n), or the first press of a key (key), with a prompt or a confirm (ask).
const QByteArray kAskingNote = R"html(<html><head><title>Note</title></head><body style="margin:0">
<textarea id="note" autofocus
 style="box-sizing:border-box;width:100%;height:100vh;font-size:40px;background:#10d0d0"></textarea>
<script>
const wanted = new URLSearchParams(location.search);
let pressed = 0;
let asked = false;
note.addEventListener('keydown', (event) => {
  ++pressed;
  if (asked || (String(pressed) !== wanted.get('n') && event.key !== wanted.get('key'))) return;
  asked = true;
  navigator.sendBeacon('/asking');
  const answer = wanted.get('ask') === 'prompt' ? prompt('Your name?')
                                                : confirm('Subscribe to the paid plan for 49.99 a month?');
  fetch('/answered?' + encodeURIComponent(String(answer)));
});
</script></body></html>)html";

struct RunCase {
  const char* name;
  // What the page asks, and at which key.
  const char* query;
  // The user's run of typing: text typed, or key names pressed a fixed time apart.
  QString typed;
  QString keys;
  int keyGapMs;
  // What the user's own answer, once the run is over, gives the page.
  const char* answered;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunOfTypingProgramTest : public PageQuestionKeysTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  void SetUp() override {
    PageQuestionKeysTest::SetUp();
    server_.route("GET", "/note", test::FakeReply::text(kAskingNote, 200, "text/html"));
  }
};

// The page times its question to the user's typing in it. The rest of the run reaches none of the
// question: no letter its field, no Tab its buttons, no Space or Enter an answer. Once the user stops for a
// moment the question has the keys, and it gets the user's own answer: what they typed into a prompt, or
// Cancel, a confirm's default, for Enter.
TEST_P(RunOfTypingProgramTest, ARunOfTypingInThePageNeverAnswersAQuestionTimedToIt) {
  const RunCase& c = GetParam();
  startWindowManager();
  start(at("/note?") + QString::fromLatin1(c.query));
  expectShown("#10d0d0", "the note");
  click(0.5, 0.7, 1);
  if (!c.typed.isEmpty()) typeRun(c.typed);
  if (!c.keys.isEmpty()) {
    test::xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(c.keyGapMs)} +
                  c.keys.split(u' ', Qt::SkipEmptyParts));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/asking").has_value(); }, test::kEventWaitMs)) << seen();
  expectUnansweredAfterAMoment();

  ASSERT_TRUE(questionHasKeys()) << "screen: " << saveShot(QString::fromLatin1(c.name)).toStdString();
  if (QByteArray(c.query).contains("prompt")) typeSlowly(QStringLiteral("ok"));
  // A question the page was slow to put may take the keys as it shows: Enter answers it only once it has
  // been on screen half a second.
  QTest::qWait(500);
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(latest("/answered")->toStdString(), std::string("/answered?") + c.answered);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunOfTypingProgramTest,
    ::testing::Values(RunCase{"promptAtTheSixthCharacter", "n=6&ask=prompt",
                              QStringLiteral("hello what keeps going"), QStringLiteral("Return"), 100, "ok"},
                      RunCase{"promptAtASpace", "key=%20&ask=prompt",
                              QStringLiteral("hello what keeps going"), QStringLiteral("Return"), 100, "ok"},
                      RunCase{"confirmAtATab", "key=Tab&ask=confirm", QStringLiteral("Ada"),
                              QStringLiteral("Tab b Tab Tab space"), 100, "false"},
                      RunCase{"confirmAtADoubleEnter", "key=Enter&ask=confirm", QStringLiteral("hi"),
                              QStringLiteral("Return Return"), 196, "false"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// A page in a background tab waits with its prompt. Ctrl+W closes the tab in front, and the asking tab
// comes forward: the password the user goes on typing, and the Return, never reach the prompt, which takes
// the keys only once the user has stopped.
TEST_F(PageQuestionKeysTest, ClosingTheTabInFrontHandsNoKeysToAQuestionWaitingBehindIt) {
  server_.route("GET", "/ask", test::FakeReply::text(askingPage("prompt('Password?')"), 200, "text/html"));
  server_.route("GET", "/form", test::FakeReply::text(kSignInPage, 200, "text/html"));
  startWindowManager();
  ASSERT_NO_FATAL_FAILURE(openInFrontOfTheAskingPage("/form"));
  ASSERT_NO_FATAL_FAILURE(clickIntoTheSignInPage());
  go_ = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/asking").has_value(); }, test::kEventWaitMs));

  keys(QStringLiteral("ctrl+w"));
  typeRun(QStringLiteral("hunter2-pass"));
  pressKeys(QStringLiteral("Return"));
  expectUnansweredAfterAMoment();

  ASSERT_TRUE(questionHasKeys()) << "screen: " << saveShot(QStringLiteral("closed")).toStdString();
  typeSlowly(QStringLiteral("ok"));
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return latest("/answered").has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(latest("/answered")->toStdString(), "/answered?ok");
}

INSTANTIATE_TEST_SUITE_P(
    Questions, PageQuestionKeysProgramTest,
    ::testing::Values(QuestionCase{"prompt", "prompt('Password?')", "null"},
                      QuestionCase{"confirm", "confirm('Subscribe to paid plan?')", "false"}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

}  // namespace
