#include "assistant_fixture.h"

#include "foundation/async/timer_source.h"
#include "varnel/services/answer_cap.h"

namespace {

using varnel::AiPhase;
using varnel::services::AnswerCap;

class AnswerLimitsTest : public test::AssistantFixture {
 public:
  void TestBody() override {}
};

// A hostile server's answer: `count` pieces of 5,000 characters each, then the end.
QList<QByteArray> longAnswer(int count, const char* field, const QByteArray& name) {
  QList<QByteArray> events;
  for (int i = 0; i < count; ++i) {
    events.append(
        test::sseEvent(R"({")" + QByteArray(field) + R"(":")" + QByteArray(5000, 'x') + R"("})", name));
  }
  events.append(test::sseEvent("[DONE]"));
  return events;
}

// 150,000 characters from the cloud, or from the backend when the cloud fails at once: the
// conversation holds the first 100,000 and the sentence that says why it ends there, as a finished
// answer.
TEST_F(AnswerLimitsTest, AnAnswerEndsAtItsLengthWithASentence) {
  for (const bool fromBackend : {false, true}) {
    SCOPED_TRACE(fromBackend ? "backend" : "cloud");
    AnswerLimitsTest t;
    if (fromBackend) {
      t.setPrivacy([](varnel::PrivacySettings& s) { s.backendEnabled = true; });
      t.cloud_.failNext(test::FakeOlvekCloud::kChatPath, 502);
      t.backend_.setChatEvents(longAnswer(30, "delta", {}));
    } else {
      t.cloud_.setChatEvents(longAnswer(30, "content", "token"));
    }
    t.ask(QStringLiteral("What is this?"));

    EXPECT_EQ(t.answer(),
              QString(AnswerCap::kMaxLength, u'x') + QStringLiteral("\n\n") + AnswerCap::kLengthReached);
    EXPECT_EQ(t.conversation().phase, AiPhase::done);
    EXPECT_FALSE(t.conversation().error.has_value());
  }
}

// A stream that keeps writing: once five minutes have passed the request is ended, the answer keeps
// what came and says why it stops, and nothing sent after that is added.
TEST_F(AnswerLimitsTest, AnAnswerStillWritingAfterFiveMinutesEndsWithASentence) {
  foundation::async::FakeTimerSource deadlines;
  const foundation::async::TimerSourceOverride useDeadlines(deadlines);
  QList<QByteArray> endless;
  for (int i = 0; i < 400; ++i) endless.append(test::sseEvent(R"({"content":"word "})", "token"));
  cloud_.setChatEvents(endless);
  cloud_.setChatDelay(std::chrono::milliseconds(20));
  bool moved = false;
  auto subscription = conversations_->listen([&](const varnel::app::TabAiSessions& sessions) {
    const auto turns = sessions.value(QStringLiteral("a")).turns;
    if (!moved && !turns.isEmpty() && turns.last().content == QLatin1String("word word ")) {
      moved = true;
      deadlines.advance(AnswerCap::kMaxDuration);
    }
  });
  ask(QStringLiteral("What is this?"));

  ASSERT_TRUE(moved);
  EXPECT_EQ(answer(), QStringLiteral("word word \n\n") + AnswerCap::kTimeReached);
  EXPECT_EQ(conversation().phase, AiPhase::done);
  EXPECT_FALSE(conversation().error.has_value());
}

TEST(AnswerCapTest, AWholeAnswerIsCutAtTheLimitWithoutSplittingACharacter) {
  const QString pair = QStringLiteral("😀");
  const QString exact(AnswerCap::kMaxLength, u'a');
  EXPECT_EQ(AnswerCap::fitted(exact), exact);
  const QString split = QString(AnswerCap::kMaxLength - 1, u'a') + pair;
  EXPECT_EQ(AnswerCap::fitted(split),
            QString(AnswerCap::kMaxLength - 1, u'a') + QStringLiteral("\n\n") + AnswerCap::kLengthReached);
}

}  // namespace
