#include "fake_backend.h"
#include "fake_http_server.h"
#include "program_window_fixture.h"

#include "foundation/json.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using foundation::Json;

const QColor kPageColour(0x30, 0x90, 0x60);
const QByteArray kPage = R"(<html><head><title>Garden</title></head>
<body style="margin:0;background:#309060"><div style="height:4000px"></div></body></html>)";
const QString kQuestion = QStringLiteral("How do I water tomatoes?");
const QString kFollowUp = QStringLiteral("And how often?");
const QString kCutOff =
    QStringLiteral("The answer stops here: Varnel was closed while it was being written.");

// An answer that streams on for a minute, a word every tenth of a second: far longer than it takes to see
// part of it stored.
QList<QByteArray> slowAnswer() {
  QList<QByteArray> events;
  for (int word = 1; word <= 600; ++word)
    events.append(test::sseEvent(QStringLiteral(R"({"delta":"word%1 "})").arg(word).toUtf8(), "token"));
  return events;
}

// The real program with its optional backend switched on and pointed at a stand-in on this machine (the
// cloud of a default build answers nothing, so the backend gives the answer), asked a question and killed
// with SIGKILL while the answer streams.
class AssistantKillProgramTest : public test::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    server_.route("GET", "/garden", test::FakeReply::text(kPage, 200, "text/html; charset=utf-8"));
    backend_.setChatEvents(slowAnswer());
    backend_.setChatDelay(std::chrono::milliseconds(100));
    const Json privacy{{"cloudAiEnabled", true},
                       {"aiConsentVersion", 1},
                       {"backendEnabled", true},
                       {"rememberAiChats", true}};
    const Json preferences{{"varnel_onboarding_version", 1},
                           {"varnel_privacy_settings_v1", foundation::dumpJson(privacy).toStdString()},
                           {"varnel_backend_url", backend_.origin().toStdString()}};
    QFile file(preferencesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(foundation::dumpJsonUtf8(preferences));
  }

  QString preferencesPath() const { return dir_.filePath(QStringLiteral("config/varnel/preferences.json")); }

  // The stored conversations' turns, each as "role:content", or nothing while the file holds none.
  QStringList storedTurns() const {
    QFile file(preferencesPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    try {
      const Json preferences = foundation::parseJson(file.readAll());
      const Json sessions = foundation::parseJson(
          QByteArray::fromStdString(preferences.value("varnel_ai_sessions_v1", std::string("{}"))));
      QStringList turns;
      for (const auto& [tab, conversation] : sessions.items()) {
        for (const Json& turn : conversation.value("turns", Json::array()))
          turns.append(foundation::toQString(turn["role"]) + u':' + foundation::toQString(turn["content"]));
      }
      return turns;
    } catch (const std::exception&) {
      // Read while the program replaced it: the next look finds it whole.
      return {};
    }
  }

  // Opens the assistant, writes the question in its field and sends it with the field's send button.
  void ask(const QString& question) {
    keys(QStringLiteral("ctrl+shift+a"));
    ASSERT_TRUE(screenShows(
        {{0.9, 0.5}}, [](const QColor& seen) { return !test::nearColour(seen, kPageColour); },
        test::kEventWaitMs))
        << "no assistant panel (screen: " << saveShot(QStringLiteral("kill-panel")).toStdString() << ")";
    click(0.82, 0.889, 1);
    test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), question});
    click(0.969, 0.939, 1);
  }

  test::FakeHttpServer server_;
  test::FakeBackend backend_;
};

TEST_F(AssistantKillProgramTest, AKilledProgramKeepsTheQuestionAndTheAnswerSoFarMarkedAsCutOff) {
  start(server_.url(QStringLiteral("/garden")).toString());
  ASSERT_TRUE(pageShows(kPageColour)) << "screen: " << saveShot(QStringLiteral("garden")).toStdString();
  keys(QStringLiteral("Escape"));
  ASSERT_NO_FATAL_FAILURE(ask(kQuestion));
  ASSERT_TRUE(backend_.server().waitForRequests(1)) << "no request reached the backend";

  // The question as soon as it is asked, and the answer so far a few seconds into the stream.
  const bool stored = QTest::qWaitFor(
      [this] {
        const QStringList turns = storedTurns();
        return turns.size() == 2 && turns.last().startsWith(QStringLiteral("assistant:word1 word2 word3 "));
      },
      test::kEventWaitMs);
  ASSERT_TRUE(stored) << "stored: " << storedTurns().join(u'|').toStdString();
  ASSERT_GT(backend_.server().repliesInFlight(), 0) << "the answer was still streaming";
  program_->kill();
  ASSERT_TRUE(test::waitForEnd(*program_));

  const QStringList killed = storedTurns();
  ASSERT_EQ(killed.size(), 2);
  EXPECT_EQ(killed.first(), "user:" + kQuestion);
  EXPECT_TRUE(killed.last().endsWith("\n\n" + kCutOff)) << killed.last().toStdString();

  // Started again over the same folders, the program holds the conversation in its tab: the next question
  // there is stored after it.
  start({});
  ASSERT_TRUE(pageShows(kPageColour)) << "screen: " << saveShot(QStringLiteral("garden-again")).toStdString();
  ASSERT_NO_FATAL_FAILURE(ask(kFollowUp));
  const bool followed = QTest::qWaitFor(
      [this, &killed] {
        const QStringList turns = storedTurns();
        return turns.size() >= 3 && turns.first(2) == killed && turns.at(2) == "user:" + kFollowUp;
      },
      test::kEventWaitMs);
  EXPECT_TRUE(followed) << "stored: " << storedTurns().join(u'|').toStdString();
}

}  // namespace
