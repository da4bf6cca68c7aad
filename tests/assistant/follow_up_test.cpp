#include "assistant_fixture.h"

#include "varnel/browser/assistant/assistant_chat_context.h"

namespace {

using varnel::AiTurn;
using varnel::browser::AssistantChatContext;

class FollowUpTest : public test::AssistantFixture {
 public:
  void TestBody() override {}

  QStringList searchQueries() const {
    QStringList queries;
    for (const test::FakeRequest& request : cloud_.requestsTo(test::FakeOlvekCloud::kSearchPath))
      queries.append(
          QString::fromStdString(foundation::parseJson(QString::fromUtf8(request.body)).value("query", "")));
    return queries;
  }
};

// {"role", "content"} pairs joined as "role: content".
QStringList roleLines(const foundation::Json& messages) {
  QStringList lines;
  if (!messages.is_array()) return lines;
  for (const foundation::Json& message : messages)
    lines.append(QString::fromStdString(message.value("role", "") + ": " + message.value("content", "")));
  return lines;
}

TEST_F(FollowUpTest, AFollowUpCarriesTheConversationAndTheSearchCarriesNoMark) {
  // What the panel sends with web search on: the user typed the text after the mark.
  ask(QStringLiteral("research: best compost for tomatoes"));
  ask(QStringLiteral("research: Go deeper"));

  EXPECT_EQ(searchQueries(), (QStringList{"best compost for tomatoes", "Go deeper"}));
  ASSERT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size(), 2);
  EXPECT_FALSE(chatContext(0).contains("conversation")) << "a first question has nothing before it";
  EXPECT_EQ(roleLines(chatContext(1)["conversation"]),
            (QStringList{"user: research: best compost for tomatoes", "assistant: Hello there"}));
}

TEST_F(FollowUpTest, TheBackendGetsTheEarlierTurnsBetweenItsPromptAndTheQuestion) {
  setPrivacy([](varnel::PrivacySettings& s) { s.backendEnabled = true; });
  cloud_.failNext(test::FakeOlvekCloud::kChatPath, 502, 2);
  ask(QStringLiteral("What is compost?"));
  ask(QStringLiteral("Why?"));

  const QList<test::FakeRequest> chats = backend_.requestsTo(test::FakeBackend::kChatPath);
  ASSERT_EQ(chats.size(), 2);
  const QStringList lines = roleLines(foundation::parseJson(QString::fromUtf8(chats.at(1).body))["messages"]);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("system: "))) << lines.at(0).toStdString();
  EXPECT_EQ(lines.mid(1), (QStringList{"user: What is compost?", "assistant: Backend answer", "user: Why?"}));
}

TEST(EarlierMessagesTest, KeepsTheNewestTurnsThatSaySomethingCutAndInOrder) {
  QList<AiTurn> turns;
  for (int i = 1; i <= 14; ++i) {
    turns.append({AiTurn::kUser, QStringLiteral("q%1").arg(i)});
    turns.append({AiTurn::kAssistant, QStringLiteral("a%1").arg(i)});
  }
  turns[25].content = QStringLiteral("  ");
  turns[27].content = QString(AssistantChatContext::kEarlierTurnLimit + 50, QLatin1Char('x'));
  const QStringList lines = roleLines(AssistantChatContext::earlierMessages(turns));
  ASSERT_EQ(lines.size(), AssistantChatContext::kMaxEarlierTurns);
  EXPECT_EQ(lines.first(), QStringLiteral("assistant: a8"));
  EXPECT_EQ(lines.mid(9, 2), (QStringList{"user: q13", "user: q14"})) << "a blank answer is left out";
  EXPECT_LE(lines.last().size(),
            QStringLiteral("assistant: ").size() + AssistantChatContext::kEarlierTurnLimit);

  turns = {{AiTurn::kUser, QStringLiteral(" ")}, {AiTurn::kAssistant, QString()}};
  EXPECT_TRUE(AssistantChatContext::earlierMessages(turns).empty());
}

}  // namespace
