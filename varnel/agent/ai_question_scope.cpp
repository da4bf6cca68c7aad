/*
 * Sorts a question by matching it against two fixed phrase lists, English and Hindi, the latter in
 * Latin and Devanagari script. The web list is tried before the page list, and a question that
 * matches neither is general. The lists are compiled on first use and shared by later calls.
 */
#include "varnel/agent/ai_question_scope.h"

#include "foundation/regex.h"
#include "varnel/agent/whole_word.h"

#include <vector>

namespace varnel::agent {

namespace {

using foundation::Regex;

bool anyMatches(const std::vector<Regex>& phrases, const QString& text) {
  for (const Regex& phrase : phrases) {
    if (phrase.test(text)) return true;
  }
  return false;
}

// In the first pattern the asking word must come before the product, with at most 120 characters
// between them: "best budget laptop" matches, "a laptop that is best" does not.
const std::vector<Regex>& webPhrases() {
  static const std::vector<Regex> phrases{
      Regex(
          QStringLiteral("\\b(best|recommend|find|dhundo|dhoondho|chahiye)\\b.{0,120}(headphones?|earphones?|"
                         "laptops?|phones?|mobiles?|speakers?|keyboards?|monitors?|products?)"),
          u"i"),
      Regex(QStringLiteral("\\bsearch (the )?(web|internet|online)\\b"), u"i"),
      Regex(QStringLiteral("\\bgoogle\\b"), u"i"),
      Regex(QStringLiteral("\\blook (it )?up\\b"), u"i"),
      Regex(QStringLiteral("\\bfind (me )?(information|info|articles?|sources?)\\b"), u"i"),
      Regex(QStringLiteral("\\blatest (news|updates?|version|release)\\b"), u"i"),
      Regex(QStringLiteral("\\bnews about\\b"), u"i"),
      Regex(QStringLiteral("\\bresearch\\b"), u"i"),
      Regex(QStringLiteral("\\bcompare .+ (online|on the web)\\b"), u"i"),
      Regex(QStringLiteral("\\bkhoj(o|en)\\b"), u"i"),
      Regex(wholeWordPattern(QStringLiteral("तलाश")), u"iu"),
  };
  return phrases;
}

// One phrase is enough, however long the question: "summary" anywhere as a whole word counts,
// while "summarizing" does not.
const std::vector<Regex>& pagePhrases() {
  static const std::vector<Regex> phrases{
      Regex(QStringLiteral("\\bthis page\\b"), u"i"),
      Regex(QStringLiteral("\\bthe page\\b"), u"i"),
      Regex(QStringLiteral("\\bthis (article|site|website|document|post|thread)\\b"), u"i"),
      Regex(QStringLiteral("\\bwhat('s| is) (this|it)\\b"), u"i"),
      Regex(QStringLiteral("\\bsummar(y|ise|ize)\\b"), u"i"),
      Regex(QStringLiteral("\\bkey (points|takeaways|insights)\\b"), u"i"),
      Regex(QStringLiteral("\\bexplain (this|it)\\b"), u"i"),
      Regex(QStringLiteral("\\btranslate this\\b"), u"i"),
      Regex(QStringLiteral("\\b(ye|yah|yeh|is)\\s+(kya|kaun)\\b"), u"i"),
      Regex(QStringLiteral("\\bkya\\s+(hai|h)\\b"), u"i"),
      Regex(QStringLiteral("\\bisme?n?\\s+kya\\b"), u"i"),
      Regex(QStringLiteral("\\bsamjha(o|do)\\b"), u"i"),
      Regex(QStringLiteral("\\bsaar(ansh)?\\b"), u"i"),
      Regex(wholeWordPattern(QStringLiteral("में क्या|यह क्या")), u"iu"),
  };
  return phrases;
}

}  // namespace

AiQuestionScope classifyAiQuestion(const QString& question, bool pageAvailable) {
  if (question.trimmed().isEmpty()) return AiQuestionScope::general;
  // Must stay ahead of the page test: "summarize the latest news" fits both lists and has to come
  // out as web.
  if (anyMatches(webPhrases(), question)) return AiQuestionScope::web;
  // A page question without an available page falls back to general, so a caller that gets page
  // knows it passed pageAvailable as true.
  if (anyMatches(pagePhrases(), question))
    return pageAvailable ? AiQuestionScope::page : AiQuestionScope::general;
  return AiQuestionScope::general;
}

bool questionNamesPage(const QString& question) {
  // Passing true takes page sharing out of the answer: "explain this" gives true, "google this
  // page" gives false.
  return classifyAiQuestion(question, true) == AiQuestionScope::page;
}

}  // namespace varnel::agent
