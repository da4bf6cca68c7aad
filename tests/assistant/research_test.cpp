/*
 * Runs research questions through the assistant against faked backend, search and screen objects,
 * then checks what the conversation holds: answer, sources, phase, error and turns. A test sets
 * the privacy settings and scripts the fake's reply before it asks, because the reply is consumed
 * while the question runs. The last two tests need no fixture: they check the word rules that tell
 * an agent command or a file download from an ordinary question.
 */
#include "assistant_fixture.h"
#include "event_wait.h"

#include "varnel/browser/assistant/ai_action_intent.h"
#include "varnel/browser/assistant/ai_failure_text.h"

#include <QTest>

namespace {

using varnel::AiPhase;
using varnel::browser::AiActionIntent;
using varnel::browser::AiFailureText;
using varnel::browser::PageAssistant;

class ResearchTest : public test::AssistantFixture {
 public:
  // The empty body makes the class concrete, so a test can also build a fixture as a local object.
  // GoogleTest calls neither SetUp nor TearDown on such an object.
  void TestBody() override {}
  void research(const QString& question) { test::runTask(assistant_.doResearch(question)); }
};

TEST_F(ResearchTest, TheAnswerTextComesFromSummaryAnswerOrNeither) {
  struct Case {
    QByteArray reply;
    QString answer;
    int sources;
  };
  // Row one has both texts and the summary wins; its second source has no url and is dropped,
  // leaving 1. In row three "sources" is a string instead of an array, which counts as no sources,
  // and the fixed sentence stands in for the answer.
  const Case cases[] = {
      {R"({"summary":"Sum","answer":"Ans","sources":[{"title":"","url":"https://a.example/"},{"title":"x"}]})",
       QStringLiteral("Sum"), 1},
      {R"({"answer":"Only answer"})", QStringLiteral("Only answer"), 0},
      {R"({"sources":"none"})", PageAssistant::kNoResearchSummary, 0},
  };
  for (const Case& c : cases) {
    // A new fixture for each row keeps the previous row's turns and sources out of the next one.
    ResearchTest t;
    t.setPrivacy([](varnel::PrivacySettings& s) { s.backendEnabled = true; });
    t.backend_.server().route("POST", test::FakeBackend::kResearchPath, test::FakeReply::json(c.reply));
    t.research(QStringLiteral("solar panels"));
    EXPECT_EQ(t.answer(), c.answer);
    EXPECT_EQ(t.conversation().phase, AiPhase::done);
    ASSERT_EQ(t.conversation().sources.size(), c.sources);
    // An empty title is replaced by the source's url. The guard keeps first() off an empty list.
    if (c.sources) {
      EXPECT_EQ(t.conversation().sources.first().title, QStringLiteral("https://a.example/"));
    }
  }
}

// The backend reports a refused run without its status, so it reads as the general sentence.
TEST_F(ResearchTest, AFailureExplainsItselfAndTheStoredQuestionIsRedacted) {
  setPrivacy([](varnel::PrivacySettings& s) { s.backendEnabled = true; });
  backend_.failNext(test::FakeBackend::kResearchPath, 503);
  research(QStringLiteral("password: hunter2 why does login fail"));
  // The answer puts a lead-in before the sentence, while the error field holds the sentence alone.
  EXPECT_EQ(answer(), PageAssistant::kResearchUnavailable + AiFailureText::kOther);
  EXPECT_EQ(conversation().error, AiFailureText::kOther);
  EXPECT_FALSE(conversation().turns.first().content.contains(QStringLiteral("hunter2")));
}

TEST_F(ResearchTest, ALateResultLeavesTheNewerRequestAlone) {
  setPrivacy([](varnel::PrivacySettings& s) { s.backendEnabled = true; });
  test::FakeReply slow = test::FakeReply::json(R"({"summary":"Late research"})");
  // The gate holds the reply back until open(), so the test decides when the result arrives.
  slow.gate = std::make_shared<test::FakeReplyGate>();
  backend_.server().route("POST", test::FakeBackend::kResearchPath, slow);
  // Not through research(), which would wait for a reply that is still held.
  auto running = assistant_.doResearch(QStringLiteral("slow question"));
  // The newer request may begin only once the slow one has reached the backend; otherwise the
  // result would not be a late one.
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return !backend_.requestsTo(test::FakeBackend::kResearchPath).isEmpty(); },
                      test::kEventWaitMs));
  const int id = conversations_->beginRequest(QStringLiteral("a"), QStringLiteral("newer"));
  conversations_->appendAnswer(QStringLiteral("a"), QStringLiteral("Newer answer"), id);
  slow.gate->open();
  test::runTask(std::move(running));
  EXPECT_EQ(answer(), QStringLiteral("Newer answer"));
  EXPECT_EQ(conversation().turns.size(), 4);
}

TEST_F(ResearchTest, PiracyIsRefusedWithLegalSourcesUnderItsOwnRequest) {
  cloud_.setSearchAnswer(
      R"({"results":[{"title":"Official","url":"https://open.spotify.com/album/1","snippet":"s"},
      {"title":"Torrent","url":"https://pirate.example/free","snippet":"crack"}]})");
  research(QStringLiteral("download pirated music"));
  EXPECT_EQ(screen_.opened, 1);
  // Of the two search results only the open.spotify.com one is kept as a source.
  ASSERT_EQ(conversation().sources.size(), 1);
  EXPECT_EQ(conversation().sources.first().domain, QStringLiteral("open.spotify.com"));
  EXPECT_TRUE(answer().endsWith(PageAssistant::kLegalSourcesNote));
  EXPECT_TRUE(backend_.requestsTo(test::FakeBackend::kResearchPath).isEmpty());
}

TEST_F(ResearchTest, APrivateTabIsAskedAboutFirst) {
  // Private use is allowed here, so the prompt appears in spite of the setting.
  setPrivacy([](varnel::PrivacySettings& s) {
    s.backendEnabled = true;
    s.allowPrivateAi = true;
  });
  setTabs({test::tab("p", "https://page.example/p", true)}, "p");
  // No choice made at the prompt: nothing is sent and no turn is stored for the tab.
  screen_.privateAnswer = std::nullopt;
  research(QStringLiteral("solar panels"));
  EXPECT_EQ(screen_.privatePrompts, 1);
  EXPECT_TRUE(backend_.requestsTo(test::FakeBackend::kResearchPath).isEmpty());
  EXPECT_TRUE(conversation(QStringLiteral("p")).turns.isEmpty());
}

// "display", "replay" and "screenplay" all contain "play" but must not match, while "play
// despacito" does.
TEST(AiActionIntentTest, OnlyWholeWordsStartTheAgent) {
  const struct {
    const char* question;
    bool agent;
  } cases[] = {
      {"how do I change the display settings", false},
      {"what does replay mean", false},
      {"play despacito", true},
      {"add to cart", true},
      {"buy now", true},
      {"chalao koi gaana", true},
      {"what is a screenplay video", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AiActionIntent::wantsAgent(QString::fromUtf8(c.question)), c.agent) << c.question;
  }
}

// Both the word "download" and a file name in the address are needed: "/about" has no extension,
// and "open" is no download. The trailing "please" stays out of the address.
TEST(AiActionIntentTest, ADownloadQuestionNamesTheFileAddress) {
  EXPECT_EQ(
      AiActionIntent::downloadAddress(QStringLiteral("download https://files.example/report.pdf please")),
      QStringLiteral("https://files.example/report.pdf"));
  EXPECT_EQ(AiActionIntent::downloadAddress(QStringLiteral("download https://files.example/about")),
            std::nullopt);
  EXPECT_EQ(AiActionIntent::downloadAddress(QStringLiteral("open https://files.example/report.pdf")),
            std::nullopt);
}

}  // namespace
