// AgentCommandRouter's routing of questions: task control and the hand-over to the agent.
#include "varnel/agent/agent_command_router.h"

#include "foundation/regex.h"
#include "varnel/agent/schedule_task_intent.h"
#include "varnel/agent/whole_word.h"

namespace varnel::agent {

namespace {

using foundation::Regex;

// Compiled on first use: statics of other files may not be ready while this file's are made.
struct ControlPatterns {
  // Must match the whole phrase, so "pause the task" counts but "pause the task at noon" does not.
  // The text arrives lower-cased, hence no ignore-case flag.
  const Regex pause{QStringLiteral("^(?:pause(?: (?:the|this|my))? task|task pause(?: karo)?|task roko)$")};
  const Regex resume{
      QStringLiteral("^(?:resume(?: (?:the|this|my))? task|continue(?: (?:the|this|my|previous))? task|task "
                     "(?:resume|continue)(?: karo)?|pichhla task continue(?: karo)?)$")};
  // "cancel" is folded into "stop"; callers of taskControl() never see it as a separate answer.
  const Regex stop{QStringLiteral(
      "^(?:stop(?: (?:the|this|my))? task|cancel(?: (?:the|this|my))? task|task cancel(?: karo)?)$")};
  const Regex trailingMarks{QStringLiteral("[.!?]+$")};
  // Searched for anywhere in the user's raw text, which is why it ignores case. The bounded gaps
  // let a few words stand between verb and object, as in "save this as a pdf", without joining
  // distant parts of a long message.
  const Regex browserWords{
      QStringLiteral(
          "\\b(download|save.{0,20}pdf|pdf.{0,20}save|screenshot|scroll|cart|basket|form "
          "draft|profile|snippet|reminder|workflow|handoff|translate.{0,20}page|read.{0,20}aloud|play.{0,20}("
          "video|music|song)|pause.{0,20}(video|music|song)|gaana|gana|compare.{0,30}(price|product|shopping)"
          "|organize.{0,20}(tabs|downloads)|extract.{0,20}expenses)\\b|गाना|पीडीएफ|स्क्रीनशॉट"),
      u"i"};
};

const ControlPatterns& controlPatterns() {
  static const ControlPatterns compiled;
  return compiled;
}

// The signals of a question that needs the browser, tested on the lower-cased text with single spaces.
struct ResearchSignals {
  // Serves two tests: one link beside a reading verb is enough for reading, while a comparison
  // counts the links and needs two.
  const Regex url{QStringLiteral("https?://\\S+"), u"g"};
  // Either a determiner with a page word ("this article", "is page") or a reading verb directly
  // before one ("summarize page").
  const Regex pageReference{QStringLiteral(
      "\\b(?:this|the|the current|current|active|open|selected|the "
      "open|is|iss|ye|yeh)\\s+(?:web\\s*page|page|tab|website|article|document)\\b|\\b(?:summari[sz]e|"
      "extract|read)\\s+(?:web\\s*page|page|article)\\b|(?:इस|यह)\\s*(?:पेज|लेख|वेबसाइट)")};
  const Regex readingVerb{
      QStringLiteral("\\b(?:summari[sz]e|summary|summari[sz]ation|extract|read|key takeaways|main "
                     "points|content|saar)\\b|सारांश|पढ़ो|निकालो")};
  const Regex comparisonVerb{QStringLiteral(
      "\\b(?:compare|comparison|research|summari[sz]e|verify|cross[- ]check|analy[sz]e)\\b|तुलना")};
  // Wants a plural hint in front of the noun, as in "these two tabs" or "across websites";
  // "compare page" alone does not qualify.
  const Regex severalSources{
      QStringLiteral("\\b(?:these|both|multiple|several|different|selected|open|two|three|2|3)\\s+(?:(?:two|"
                     "three|2|3|open|selected)\\s+)?(?:websites?|sites?|pages?|tabs?|sources?|articles?|"
                     "documents?)\\b|\\bacross\\s+(?:(?:multiple|several|different|these|the|all)\\s+)?(?:"
                     "websites?|sites?|platforms?|sources?)\\b|\\bmulti[- ]source\\b")};
  // Brand names count as product words by themselves, so "pixel" or "samsung" opens the shopping
  // checks without the word "phone".
  const Regex productWord{
      QStringLiteral("\\b(?:phones?|smartphones?|mobiles?|laptops?|tablets?|headphones?|earphones?|earbuds?|"
                     "smartwatches?|televisions?|tvs?|monitors?|cameras?|speakers?|printers?|refrigerators?|"
                     "washing machines?|iphone\\w*|ipad\\w*|macbooks?|airpods?|apple "
                     "watch|galaxy|pixel|oneplus|oppo|vivo|redmi|realme|motorola|poco|iqoo|samsung|nothing "
                     "phone)\\b|फोन|मोबाइल|लैपटॉप|आईफोन")};
  // "rs" and "inr" count only with a digit behind them, as in "rs 500", while the rupee sign
  // counts alone.
  const Regex shoppingWord{
      QStringLiteral("\\b(?:prices?|pricing|costs?|costing|deals?|offers?|discounts?|availability|in "
                     "stock|budget|buy|buying|purchase|shopping|cheapest|under|within|below|up "
                     "to|upto)\\b|₹|\\b(?:rs\\.?|inr)\\s*\\d|कीमत|दाम|बजट|सस्ता|सस्ते")};
  const Regex product{QStringLiteral("\\bproducts?\\b")};
  // Needs a digit after the family name, with letters allowed between: "iphone 15" and "galaxy
  // s24" both match. The second half takes named variants such as "macbook air".
  const Regex modelNumber{QStringLiteral(
      "\\b(?:iphone|ipad|pixel|galaxy|oneplus|redmi|realme|oppo|vivo|poco|iqoo|moto(?:rola)?|nothing)\\s*(?:["
      "a-z]+\\s*)?\\d[\\w.+-]*\\b|\\b(?:macbook|airpods|apple watch)\\s+(?:pro|air|ultra|series|\\d)")};
  // Polite openers may pile up before the question word, so "please can you explain" is still seen
  // as a request for an explanation.
  const Regex explanationQuestion{QStringLiteral(
      "^(?:(?:bhai|please|can you|could you|tell me|mujhe)\\s+)*(?:what (?:is|are)|how "
      "(?:do|does|can|to)|why|explain|define|teach me)\\b|\\b(?:kya hota|kya hoti|kaise kaam)\\b")};
  const Regex explanationQuestionHindi{wholeWordPattern(QStringLiteral("कैसे काम|क्या होता")), u"u"};
  // Lets a count and one qualifier stand between the superlative and the product: "best 5 budget
  // phones".
  const Regex recommendation{QStringLiteral(
      "\\b(?:best|top|latest|newest|cheapest)\\s+(?:\\d+\\s+)?(?:(?:android|budget|gaming|camera|5g|new)\\s+)"
      "?(?:phones?|smartphones?|mobiles?|laptops?|tablets?|headphones?|earbuds?|smartwatches?|televisions?|"
      "tvs?|monitors?|cameras?|speakers?)\\b|\\b(?:recommend|suggest)\\b")};
  const Regex searchVerb{QStringLiteral(
      "\\b(?:best|top|latest|newest|recommend|suggest|compare|comparison|versus|vs|find|search|research|look "
      "for|check|show|dekho|dikhao|dhundo|batao)\\b|तुलना|दिखाओ|ढूंढो|लेटेस्ट")};
  const Regex specificationWord{
      QStringLiteral("\\b(?:features?|specs?|specifications?|camera|battery|colou?rs?|storage|details?)\\b")};
};

const ResearchSignals& researchSignals() {
  static const ResearchSignals compiled;
  return compiled;
}

}  // namespace

std::optional<QString> AgentCommandRouter::taskControl(const QString& text) {
  // Blanks go before the marks, so "Stop task!  " still ends in its mark when the pattern runs and
  // becomes "stop task".
  const QString phrase = controlPatterns().trailingMarks.replace(text.toLower().trimmed(), QString());
  if (controlPatterns().pause.test(phrase)) return QStringLiteral("pause");
  if (controlPatterns().resume.test(phrase)) return QStringLiteral("resume");
  if (controlPatterns().stop.test(phrase)) return QStringLiteral("stop");
  return std::nullopt;
}

bool AgentCommandRouter::shouldRouteToAgent(const QString& text) {
  // One positive test is enough. The command is recognised only to see whether there is one; the
  // action itself is dropped, so no title or address is passed.
  return ScheduleTaskIntent::requested(text) || taskControl(text) || recognize(text) ||
         needsBrowserResearch(text) || controlPatterns().browserWords.test(text);
}

bool AgentCommandRouter::needsBrowserResearch(const QString& input) {
  const ResearchSignals& s = researchSignals();
  // Joining all runs of white space into one blank lets patterns with a literal blank, such as
  // "key takeaways", match across line breaks.
  const QString text = input.toLower().simplified();
  const bool reading = s.readingVerb.test(text);
  // Mentioning a page or link is not enough: "open this page" has no reading verb and falls
  // through to the later checks.
  if ((s.pageReference.test(text) || s.url.test(text)) && reading) return true;
  // Two links can replace the plural wording, so "compare" followed by two addresses is accepted
  // without "these sites".
  if (s.comparisonVerb.test(text) && (s.severalSources.test(text) || s.url.matchAll(text).size() >= 2))
    return true;
  const bool shopping = s.shoppingWord.test(text);
  // From here on only product questions can succeed. The generic word "product" needs a shopping
  // word beside it, as in "product price", whereas a named kind or brand does not.
  if (!s.productWord.test(text) && !(s.product.test(text) && shopping)) return false;
  const bool modelNumber = s.modelNumber.test(text);
  const bool explanation = s.explanationQuestion.test(text) || s.explanationQuestionHindi.test(text);
  // "what is an iphone" can be answered without browsing and stops here. "what is the price of an
  // iphone" goes on, because a shopping word, a model number or a recommendation outweighs the
  // explaining form.
  if (explanation && !shopping && !modelNumber && !s.recommendation.test(text)) return false;
  if (shopping || s.searchVerb.test(text)) return true;
  // A model alone is too vague: "iphone 15" is turned down, "iphone 15 battery" is accepted.
  return modelNumber && s.specificationWord.test(text);
}

}  // namespace varnel::agent
