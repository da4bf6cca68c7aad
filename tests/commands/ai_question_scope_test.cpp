/*
 * Checks how a question is sorted into general, page or web scope. Each row is classified twice,
 * with the flag for an available page on and then off, and gives the scope expected for both. Web
 * phrases are unaffected by the flag, while page phrases fall back to general without a page.
 */
#include "commands_test_support.h"

#include "varnel/agent/ai_question_scope.h"

using varnel::agent::AiQuestionScope;
using varnel::agent::classifyAiQuestion;

namespace {

struct ScopeCase {
  const char* question;
  AiQuestionScope withPage;
  AiQuestionScope withoutPage;
};

class QuestionScope : public ::testing::TestWithParam<ScopeCase> {};

// "research this page" holds both kinds of phrase and must be web in both calls. "summarize this
// page" holds only a page phrase, so it is page in the first call and general in the second.
TEST_P(QuestionScope, WebPhrasesWinThenPagePhrasesNeedAPage) {
  const ScopeCase& c = GetParam();
  const QString question = QString::fromUtf8(c.question);
  EXPECT_EQ(classifyAiQuestion(question, true), c.withPage) << c.question;
  EXPECT_EQ(classifyAiQuestion(question, false), c.withoutPage) << c.question;
}

constexpr auto kGeneral = AiQuestionScope::general;
constexpr auto kPage = AiQuestionScope::page;
constexpr auto kWeb = AiQuestionScope::web;

// A question of spaces alone is general, never an error.
INSTANTIATE_TEST_SUITE_P(
    Rows, QuestionScope,
    ::testing::Values(
        ScopeCase{"   ", kGeneral, kGeneral}, ScopeCase{"summarize this page", kPage, kGeneral},
        ScopeCase{"research this page", kWeb, kWeb}, ScopeCase{"Search the Web for tides", kWeb, kWeb},
        ScopeCase{"best budget Headphones for running", kWeb, kWeb},
        ScopeCase{"chahiye ek accha phone", kWeb, kWeb}, ScopeCase{"latest news on the election", kWeb, kWeb},
        ScopeCase{"compare these laptops online", kWeb, kWeb},
        ScopeCase{"What's this about?", kPage, kGeneral}, ScopeCase{"ye kya hai", kPage, kGeneral},
        ScopeCase{"isme kya likha hai", kPage, kGeneral}, ScopeCase{"mujhe samjhao", kPage, kGeneral},
        ScopeCase{"iska saaransh do", kPage, kGeneral}, ScopeCase{"इस पेज में क्या है", kPage, kGeneral},
        ScopeCase{"यह क्या है", kPage, kGeneral},
        // Part of a longer Devanagari word is not the phrase.
        ScopeCase{"यह क्याकर", kGeneral, kGeneral}, ScopeCase{"अच्छे जूते तलाश करो", kWeb, kWeb},
        ScopeCase{"तलाशी", kGeneral, kGeneral}, ScopeCase{"how do magnets work", kGeneral, kGeneral},
        ScopeCase{"summarise", kPage, kGeneral}));

}  // namespace
