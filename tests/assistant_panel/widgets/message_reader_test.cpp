/*
 * Checks that one reader, kept across several reads, ties timestamps to a tab and a turn's
 * position and holds them while text streams in, until that tab's conversation gets shorter.
 */
#include "varnel/browser/widgets/assistant/ai_message_reader.h"

#include <gtest/gtest.h>

namespace varnel::browser {
namespace {

TabAiState conversation(const QStringList& roles) {
  TabAiState state;
  for (const QString& role : roles) state.turns.append(AiTurn{role, QStringLiteral("text")});
  return state;
}

TEST(AiMessageReader, TurnsKeepTheirFirstTimestampUntilTheConversationShrinks) {
  AiMessageReader reader;
  const auto first = reader.read("tab", conversation({AiTurn::kUser, AiTurn::kAssistant}));
  ASSERT_EQ(first.size(), 2);
  EXPECT_NE(first[0].timestamp, first[1].timestamp);
  EXPECT_EQ(first[0].role, AIRole::user);

  TabAiState grown = conversation({AiTurn::kUser, AiTurn::kAssistant, AiTurn::kUser});
  // Turn 1 gets new text and sources and a third turn follows it, so the equal timestamps below
  // show that neither an edit nor growth renews them.
  grown.turns[1].content = QStringLiteral("streamed further");
  grown.turns[1].sources = {{QStringLiteral("T"), QStringLiteral("https://www.a.example/"), QString()}};
  const auto again = reader.read("tab", grown);
  EXPECT_EQ(again[0].timestamp, first[0].timestamp);
  EXPECT_EQ(again[1].timestamp, first[1].timestamp);
  ASSERT_TRUE(again[1].sources);
  EXPECT_EQ(again[1].sources->first().domain, QStringLiteral("a.example"));
  EXPECT_FALSE(again[0].sources) << "a turn without sources has none";

  const auto other = reader.read("other", conversation({AiTurn::kUser}));
  EXPECT_NE(other[0].timestamp, first[0].timestamp);

  // This empty state shrinks the tab from three turns to none, which makes the reader drop what it
  // held; the returned list is not needed.
  reader.read("tab", TabAiState{});
  const auto fresh = reader.read("tab", conversation({AiTurn::kUser, AiTurn::kAssistant}));
  EXPECT_NE(fresh[1].timestamp, first[1].timestamp) << "a new conversation is a new answer";
}

}  // namespace
}  // namespace varnel::browser
