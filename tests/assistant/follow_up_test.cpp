/*
 * Checks which earlier turns of a conversation travel with the next question, both to the cloud
 * chat and to the backend that answers when the cloud fails. The fixture tests ask their questions
 * one after another, then read the request bodies the fakes recorded, so the order of the asks
 * decides the index of a chat request. A privacy switch changed between two asks counts from the
 * next request on. The last test hands a list of turns straight to AssistantChatContext to pin its
 * limits on count and length.
 */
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
  // An absent conversation reads as null and gives no lines, so the comparison in the test fails
  // with a visible difference.
  if (!messages.is_array()) return lines;
  for (const foundation::Json& message : messages)
    lines.append(QString::fromStdString(message.value("role", "") + ": " + message.value("content", "")));
  return lines;
}

TEST_F(FollowUpTest, AFollowUpCarriesTheConversationAndTheSearchCarriesNoMark) {
  // What the panel sends with web search on: the user typed the text after the mark.
  ask(QStringLiteral("research: best compost for tomatoes"));
  ask(QStringLiteral("research: Go deeper"));

  // Only the search drops the mark: the stored user turn keeps it, as the conversation checked
  // below shows.
  EXPECT_EQ(searchQueries(), (QStringList{"best compost for tomatoes", "Go deeper"}));
  ASSERT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size(), 2);
  EXPECT_FALSE(chatContext(0).contains("conversation")) << "a first question has nothing before it";
  EXPECT_EQ(roleLines(chatContext(1)["conversation"]),
            (QStringList{"user: research: best compost for tomatoes", "assistant: Hello there"}));
}

TEST_F(FollowUpTest, TheBackendGetsTheEarlierTurnsBetweenItsPromptAndTheQuestion) {
  setPrivacy([](varnel::PrivacySettings& s) { s.backendEnabled = true; });
  // One failure for each of the two questions, so the backend answers both and its second request
  // has a finished turn pair to carry.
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

TEST_F(FollowUpTest, WhilePageSharingIsOffNoEarlierTurnThatCarriedThePageIsSent) {
  setPrivacy([](varnel::PrivacySettings& s) { s.backendEnabled = true; });
  setPageText(QStringLiteral("a"), QStringLiteral("Router settings. Wi-Fi key: lantern-orbit-42"));
  // The text is pasted into the JSON unescaped, so it must hold no double quote or backslash.
  const auto answering = [](const char* text) {
    return QList<QByteArray>{test::sseEvent(QByteArray(R"({"content":")") + text + R"("})", "token"),
                             test::sseEvent("[DONE]")};
  };
  // One reply for each of the first three questions; the fourth is made to fail and goes to the
  // backend.
  cloud_.setChatReplies({answering("The router's key is lantern-orbit-42."),
                         answering("The selection is the key lantern-orbit-42."), answering("Hello there")});
  ask(QStringLiteral("Which network name does the router use?"));
  varnel::browser::AskOptions selection;
  selection.allowActions = false;
  selection.selectedText = QStringLiteral("Wi-Fi key: lantern-orbit-42");
  ask(QStringLiteral("Explain the selection"), selection);
  setPrivacy([](varnel::PrivacySettings& s) { s.sharePageContext = false; });
  ask(QStringLiteral("What is compost?"));
  cloud_.failNext(test::FakeOlvekCloud::kChatPath, 502);
  ask(QStringLiteral("Why?"));

  const QList<test::FakeRequest> asked = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath);
  ASSERT_EQ(asked.size(), 4);
  // Both earlier pairs drew on the page, one through its text and one through the selection, so
  // nothing is left to send and the key is absent.
  EXPECT_FALSE(chatContext(2).contains("conversation")) << chatContext(2).dump();
  EXPECT_EQ(roleLines(chatContext(3)["conversation"]),
            (QStringList{"user: What is compost?", "assistant: Hello there"}));
  const QList<test::FakeRequest> chats = backend_.requestsTo(test::FakeBackend::kChatPath);
  ASSERT_EQ(chats.size(), 1);
  const QStringList lines = roleLines(foundation::parseJson(QString::fromUtf8(chats.at(0).body))["messages"]);
  EXPECT_EQ(lines.mid(1), (QStringList{"user: What is compost?", "assistant: Hello there", "user: Why?"}));
  // The key stood in the page text, the selection and both answers, so one word finds a leak from
  // any of them.
  for (const QByteArray& body : {asked.at(2).body, asked.at(3).body, chats.at(0).body})
    EXPECT_FALSE(body.contains("lantern")) << body.toStdString();

  // Shared again, the whole conversation goes with the next question.
  setPrivacy([](varnel::PrivacySettings& s) { s.sharePageContext = true; });
  ask(QStringLiteral("And mulch?"));
  // Four earlier questions with their answers make eight: turns held back while sharing was off
  // were still kept.
  EXPECT_EQ(roleLines(chatContext(4)["conversation"]).size(), 8);
}

TEST(EarlierMessagesTest, KeepsTheNewestTurnsThatSaySomethingCutAndInOrder) {
  QList<AiTurn> turns;
  for (int i = 1; i <= 14; ++i) {
    turns.append({AiTurn::kUser, QStringLiteral("q%1").arg(i)});
    turns.append({AiTurn::kAssistant, QStringLiteral("a%1").arg(i)});
  }
  // Question i sits at index 2(i-1) and its answer at 2i-1, so index 25 is a13 and 27 is a14.
  turns[25].content = QStringLiteral("  ");
  turns[27].content = QString(AssistantChatContext::kEarlierTurnLimit + 50, QLatin1Char('x'));
  const QStringList lines = roleLines(AssistantChatContext::earlierMessages(turns, true));
  ASSERT_EQ(lines.size(), AssistantChatContext::kMaxEarlierTurns);
  // From a8 to a14 there are 13 turns, 12 without the blank a13. If the blank used up a place, the
  // list would start at q9.
  EXPECT_EQ(lines.first(), QStringLiteral("assistant: a8"));
  EXPECT_EQ(lines.mid(9, 2), (QStringList{"user: q13", "user: q14"})) << "a blank answer is left out";
  EXPECT_LE(lines.last().size(),
            QStringLiteral("assistant: ").size() + AssistantChatContext::kEarlierTurnLimit);

  turns = {{AiTurn::kUser, QStringLiteral(" ")}, {AiTurn::kAssistant, QString()}};
  EXPECT_TRUE(AssistantChatContext::earlierMessages(turns, true).empty());
}

}  // namespace
