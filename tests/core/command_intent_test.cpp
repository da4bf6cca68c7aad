/*
 * Checks how text typed into the command field is sorted into an intent, and what text, if any, is
 * handed on as its payload. One table of inputs runs through one test body, which compares the
 * type first and then the payload.
 */
#include "record_test_support.h"

#include "varnel_core/command_intent.h"

using varnel::CommandIntent;
using varnel::CommandIntentType;

namespace {

// A null payload and an empty one are different results: empty input is a search with the payload
// "", while navigation has none.
struct IntentCase {
  const char* text;
  CommandIntentType type;
  // nullptr: no payload.
  const char* payload;
};

class CommandIntentClassify : public ::testing::TestWithParam<IntentCase> {};

TEST_P(CommandIntentClassify, PicksTheIntentAndKeepsTheTypedCase) {
  const IntentCase& c = GetParam();
  const CommandIntent intent = CommandIntent::classify(QString::fromUtf8(c.text));
  EXPECT_EQ(intent.type, c.type) << c.text;
  // The assert stops the row before an absent payload is read. The rows have no names, so the
  // input text is added to each message.
  if (c.payload) {
    ASSERT_TRUE(intent.payload.has_value()) << c.text;
    EXPECT_EQ(*intent.payload, QString::fromUtf8(c.payload)) << c.text;
  } else {
    EXPECT_FALSE(intent.payload.has_value()) << c.text;
  }
}

// A space turns "what is example.com" into a search, but an address with a full scheme may contain
// one. "Research", "debug" and "Agent" are cut from the payload, while "Translate" and "Explain"
// stay in it. "agent " has nothing after the keyword and becomes a search, as does "finders
// keepers", since "find" must be a whole word.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandIntentClassify,
    ::testing::Values(IntentCase{"example.com", CommandIntentType::navigate, nullptr},
                      IntentCase{"  news.example/path?q=1  ", CommandIntentType::navigate, nullptr},
                      IntentCase{"localhost:8080", CommandIntentType::navigate, nullptr},
                      IntentCase{"https://a.example/with space", CommandIntentType::navigate, nullptr},
                      IntentCase{"http stuff like this", CommandIntentType::search, "http stuff like this"},
                      IntentCase{"what is example.com", CommandIntentType::search, "what is example.com"},
                      IntentCase{"v1.2", CommandIntentType::navigate, nullptr},
                      IntentCase{"Research quantum dots", CommandIntentType::research, "quantum dots"},
                      IntentCase{"translate page", CommandIntentType::translate, "translate page"},
                      IntentCase{"Translate this into French", CommandIntentType::translate,
                                 "Translate this into French"},
                      IntentCase{"please open workspace now", CommandIntentType::workspace, nullptr},
                      IntentCase{"workspace", CommandIntentType::workspace, nullptr},
                      IntentCase{"debug  Why does it crash ", CommandIntentType::code, "Why does it crash"},
                      IntentCase{"Agent book a table", CommandIntentType::agent, "book a table"},
                      IntentCase{"agent ", CommandIntentType::search, "agent"},
                      IntentCase{"Explain quantum dots", CommandIntentType::ask, "Explain quantum dots"},
                      IntentCase{"find cheap flights", CommandIntentType::ask, "find cheap flights"},
                      IntentCase{"finders keepers", CommandIntentType::search, "finders keepers"},
                      IntentCase{"सस्ते फोन दिखाओ", CommandIntentType::search, "सस्ते फोन दिखाओ"},
                      IntentCase{"", CommandIntentType::search, ""}));

}  // namespace
