/*
 * Checks how a free-text request becomes a scheduled action. requested only tells whether the text
 * asks for something to be watched, recalled or scheduled; parse builds the action, either a watch
 * on a page or a research task at a set time, or gives nothing. Watches take their page from the
 * text or from the title and address passed in, and their condition from the wording. Research
 * tasks also depend on the current time and time zone, so those tests put a fake clock in place
 * before they call parse. Both kinds of action are flattened to text with "|" between the fields,
 * and empty text means no action.
 */
#include "commands_test_support.h"

#include "foundation/clock.h"
#include "varnel/agent/schedule_task_intent.h"

using varnel::AgentAction;
using varnel::agent::ScheduleTaskIntent;

namespace {

const char* const kScheduledProduct = "https://shop.example/kettle";

// A yes here does not promise an action. "research laptops tomorrow at 9" counts as a request, yet
// the ResearchParse table expects nothing from the same text, where "9 PM" and "21" do give a
// time. Callers therefore have to handle requested being true and parse being empty.
TEST(ScheduleRequested, AsksToWatchRemindOrScheduleAndDoesNotSayNotTo) {
  // Two things make a row true: a wish to be told or to have something watched, or a research or
  // compare task with a time. "research laptops" alone has no time and is false; with "tomorrow at
  // 9" it is true. A refusal outweighs both wherever it stands: before the verb in "never notify
  // me again", after it in "monitor it without notifications", and in Hinglish or Hindi as "nahi",
  // "mat" or "मत". When adding a trigger word, add its refused form too.
  const std::pair<const char*, bool> rows[] = {
      {"remind me about this tomorrow", true},
      {"Track this price for me", true},
      {"let me know when it drops", true},
      {"jab price kam ho tab batana", true},
      {"stock aaye to batao", true},
      {"जब कीमत कम हो तब बताना", true},
      {"research laptops tomorrow at 9", true},
      {"kal subah 9 baje compare karna phones", true},
      {"Don't remind me about this price", false},
      {"never notify me again", false},
      {"no stock alerts please", false},
      {"monitor it without notifications", false},
      {"alert nahi chahiye", false},
      {"mat reminder lagao", false},
      {"रिमाइंडर मत भेजो", false},
      {"what is the price?", false},
      {"research laptops", false},
  };
  for (const auto& [text, expected] : rows) {
    // EXPECT lets the loop go on after a failure, and the text printed with it is the only sign of
    // which row failed.
    EXPECT_EQ(ScheduleTaskIntent::requested(QString::fromUtf8(text)), expected) << text;
  }
}

// One request together with the page it is made from. The text is what the user typed; title and
// url stand for the current page and may each be missing. Missing and empty are different inputs
// here, which is why the fields are pointers: nullptr becomes no value at all, while " " reaches
// parse as a real but blank title. Both must end the same way, with the host as the title.
struct WatchCase {
  const char* text;
  const char* title;  // nullptr: none
  const char* url;    // nullptr: none
  // "title|url|condition", or empty for nothing.
  const char* expected;
};

// Flattens a watch so that a whole result fits in one string. The condition is JSON and is
// compared as text, so the order of its keys and the way numbers are written count: kind, then
// targetPrice, then currency if known, then intervalMinutes. A whole price appears as "500.0" and
// not "500". Adding a key to the condition, or moving one, breaks the rows that have it even when
// the meaning is the same.
QString describeWatch(const std::optional<AgentAction>& action) {
  // No action gives "" and not "||". The second would mean a watch whose three arguments are all
  // missing, which no row accepts.
  if (!action) return {};
  // A research task returned by mistake fails here with a clear reason, before its missing
  // condition confuses the comparison. It has to be an EXPECT: an ASSERT returns without a value
  // and does not compile in a function that returns one.
  EXPECT_EQ(action->type, varnel::AgentActionType::createWatch);
  // value gives an empty string for an argument that is not there. A missing title therefore shows
  // as a result that begins with "|", and the printed difference tells which of the three fields
  // was lost.
  const auto& a = action->arguments;
  return a.value(QStringLiteral("title")) + u'|' + a.value(QStringLiteral("url")) + u'|' +
         a.value(QStringLiteral("condition"));
}

// Keeps "no page" apart from "a page with an empty title" on the way into parse. Testing the
// pointer first also matters in itself: fromUtf8 turns a null pointer into a null QString, which
// would arrive as a present value and not as a missing one.
std::optional<QString> optional(const char* text) {
  return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// One fixture serves the several tables below, each with its own prefix, such as Rows,
// TimesAndAmounts or Reminders. The prefix must differ from table to table, since it becomes the
// first part of the test name. A new row goes into the table whose comment states its rule; the
// tables overlap on purpose, and a change to how one kind of number is read can move rows in
// others. Run them all with the filter "*WatchParse*", which also takes in the plain TEST of that
// name.
class WatchParse : public ::testing::TestWithParam<WatchCase> {};

// Several decisions lie behind each result. The text must ask for a watch and not refuse one or
// merely set a reminder; a page must be found; and the wording must give a condition. If one of
// these fails, the result is empty: "notify me about it" has a page but no condition, and "notify
// me when it is back in stock" without an address has a condition but no page. An address with a
// user name and password in the text also ends in nothing, and the current page does not step in
// for it.
TEST_P(WatchParse, BuildsTheWatchOfTheNamedOrCurrentPage) {
  const WatchCase& c = GetParam();
  // Take "notify me at 5 pm if the price is under $20". It holds two numbers. The 5 goes with "pm"
  // and tells a time, so it is no candidate; 20 follows "under" and has a currency sign. The
  // condition becomes a price of 20.0 in USD, and the time does not appear in the action. "remind
  // me to check the price at 5:30 pm" has only the time, so no amount is left and no watch is
  // made.
  EXPECT_EQ(
      describeWatch(ScheduleTaskIntent::parse(QString::fromUtf8(c.text), optional(c.title), optional(c.url))),
      QString::fromUtf8(c.expected))
      << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WatchParse,
    ::testing::Values(
        WatchCase{
            "notify me when the price drops below ₹49,999.50", "  Kettle  ", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":49999.5,"currency":"INR","intervalMinutes":60})"},
        WatchCase{
            "alert me when it costs less than Rs 1,20,000", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":120000.0,"currency":"INR","intervalMinutes":60})"},
        WatchCase{
            "tell me when the price is under $20", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":20.0,"currency":"USD","intervalMinutes":60})"},
        WatchCase{
            "alert me when the price drops to 500", nullptr, "https://www.shop.example.in/k",
            R"(shop.example.in|https://www.shop.example.in/k|{"kind":"price","targetPrice":500.0,"currency":"INR","intervalMinutes":60})"},
        WatchCase{
            "alert me when the price drops to 500", " ", "https://shop.example/k",
            R"(shop.example|https://shop.example/k|{"kind":"price","targetPrice":500.0,"intervalMinutes":60})"},
        WatchCase{
            "जब कीमत 500 से कम हो तब बताना", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":500.0,"intervalMinutes":60})"},
        WatchCase{"tell me when the price is between 40000 and 50000", "Kettle", kScheduledProduct, ""},
        WatchCase{"tell me when the price is between 40000 and 50000 or back in stock", "Kettle",
                  kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"jab stock aaye tab batana", "Kettle", kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"watch this page for updates", "News", "https://news.example/live",
                  R"(News|https://news.example/live|{"kind":"pageChange","intervalMinutes":60})"},
        WatchCase{"notify me when https://other.example/p?id=1 (the blue one) is back in stock", "Kettle",
                  kScheduledProduct,
                  R"(Kettle|https://other.example/p?id=1|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"notify me when https://u:p@shop.example/k is back in stock", "Kettle", kScheduledProduct,
                  ""},
        WatchCase{"notify me when it is back in stock", "Kettle", nullptr, ""},
        WatchCase{"notify me when it is back in stock", "Settings", "varnel://settings", ""},
        WatchCase{"notify me about it", "Kettle", kScheduledProduct, ""},
        // Price words count as whole words only, and an amount that tells a time is no price: these are
        // reminders, which the planner makes.
        WatchCase{"remind me to stretch in 2 hours", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me to call the doctors at 5", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me about the costume deposit in 3 days", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me to check the price at 5:30 pm", "Kettle", kScheduledProduct, ""},
        WatchCase{
            "notify me when the price drops below 500 in 2 hours", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":500.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me at 5 pm if the price is under $20", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":20.0,"currency":"USD","intervalMinutes":60})"},
        WatchCase{
            "alert me at 9:30 when the price is 1,499", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":1499.0,"intervalMinutes":60})"},
        WatchCase{
            "alert me when the price is at 12 rs", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":12.0,"currency":"INR","intervalMinutes":60})"},
        WatchCase{
            "tell me when it costs less than 15.99", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":15.99,"intervalMinutes":60})"},
        WatchCase{"Don't remind me about this price", "Kettle", kScheduledProduct, ""}));

// An amount that tells a time of day, a stretch of time or a date is no price, in English, Hinglish and
// Hindi; a reminder that compares no price asks for no watch; "1.5k" or "1 lakh", whose multiplier is not
// read, gives no watch on 1.5 or 1.
INSTANTIATE_TEST_SUITE_P(
    TimesAndAmounts, WatchParse,
    ::testing::Values(
        WatchCase{"remind me at 5.30 to check the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me at 5:30 to check the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me to check the price on 25 december", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me to check the price on dec 25", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me to check the price on 25/12", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me in 2h to check the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me in 30m to check the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me in 2 hrs to check the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me in 10 minute to check the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me 10 a.m. tomorrow about the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me at 5 o'clock about the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"5 baje price batana", "Kettle", kScheduledProduct, ""},
        WatchCase{"price 2 ghante baad batana", "Kettle", kScheduledProduct, ""},
        WatchCase{"price 2 ghanta baad batana", "Kettle", kScheduledProduct, ""},
        WatchCase{"3 din baad price batana", "Kettle", kScheduledProduct, ""},
        WatchCase{"जब 5 बजे हों तो कीमत बताना", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me to pay rs 500 rent at 5", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me about the ₹500 deposit in 3 days", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me to check the price of the 500 ml bottle", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me when the price drops below 1.5k", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me when the price drops below ₹2 crore", "Kettle", kScheduledProduct, ""},
        WatchCase{"jab price 1 lakh se kam ho to batana", "Kettle", kScheduledProduct, ""},
        WatchCase{"जब कीमत 2 लाख से कम हो तब बताना", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me when the price drops below 1.5k", "Kettle", kScheduledProduct, ""},
        // "करोड़" and "हफ़्ते" as typed with the precomposed letters U+095C and U+095E.
        WatchCase{"जब कीमत 2 करो\u095C से कम हो तब बताना", "Kettle", kScheduledProduct, ""},
        WatchCase{
            "notify me when the price is at 15", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":15.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me when the price is at 12.50", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":12.5,"intervalMinutes":60})"},
        WatchCase{
            "alert me at 12.50 if the price is under 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me at 5.30 if the price drops below 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me in 30m if the price is under 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me in 2h if the price is under 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "alert me 10 a.m. tomorrow if the price is under 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "alert me at 5 o'clock if the price is under 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me on 25 december if the price is under 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me on dec 25 if the price is under 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me on 25/12 if the price is under 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me when the price drops below 300 within 45 mins", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "remind me when the price drops below 300 at 5", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "remind me when it costs less than rs 300 in 3 days", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"currency":"INR","intervalMinutes":60})"},
        WatchCase{
            "jab price 300 se kam ho to 5 baje batana", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "price 300 se kam ho to 2 ghante baad batana", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "jab price 300 se kam ho to 3 din tak batana", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "जब कीमत 300 से कम हो तो 5 बजे बताना", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "जब कीमत 300 से कम हो तो 2 घंटे में बताना", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "जब कीमत 300 से कम हो तो 3 दिन में बताना", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "जब कीमत 300 से कम हो तो 10 मिनट में बताना", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "जब कीमत 300 से कम हो तो 2 ह\u095E्ते में बताना", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"}));

// Numbers beside the price: percentages and drops "by" an amount, times told with "by", "before",
// "around", "after" or "till" or in hours and minutes, dates, model numbers, and prices that are "back at"
// an amount.
INSTANTIATE_TEST_SUITE_P(
    OtherNumbers, WatchParse,
    ::testing::Values(
        // A percentage or a drop "by" an amount is a change, not a price the watch can compare with.
        WatchCase{"notify me when the price drops by 10%", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me when the price falls by 15 percent", "Kettle", kScheduledProduct, ""},
        WatchCase{"tell me when the price is 20% lower", "Kettle", kScheduledProduct, ""},
        WatchCase{"tell me when the price is 20% lower than 500", "Kettle", kScheduledProduct, ""},
        WatchCase{"alert me when the price drops by rs 500", "Kettle", kScheduledProduct, ""},
        // "by", "before", "around", "after" or "till" an hour, and an hour with its minutes in Hinglish or
        // Hindi, tell a time; a reminder to do something at a time is a reminder, whatever it checks.
        WatchCase{"remind me by 5 if the price drops", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me before 6 to check whether the price fell", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me around 7 to check if the price dropped", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me in 2 hours to check if the price fell below 300", "Kettle", kScheduledProduct,
                  ""},
        WatchCase{"6 baj ke 30 minute pe price batana", "Kettle", kScheduledProduct, ""},
        WatchCase{"subah 9 bajkar 15 minute par price batana", "Kettle", kScheduledProduct, ""},
        WatchCase{"जब 6 बजकर 30 मिनट हों तो कीमत बताना", "Kettle", kScheduledProduct, ""},
        // The amount a single comparison governs is the price, whatever other numbers the request has.
        WatchCase{
            "notify me around 9 if the price drops below 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me by 9 if the price drops below 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me after 6 if the price drops below 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me tomorrow morning 9 if the price drops below 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me on the 25th if the price drops below 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me on 25.12 if the price drops below 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me on 25-12 if the price drops below 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me if the price drops below 300 by 2026", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{
            "alert me when iphone 15 price drops below 60000", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":60000.0,"intervalMinutes":60})"},
        WatchCase{
            "alert me when the price of the 128 GB model drops below 50000", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":50000.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me when the price is back at 15", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":15.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me when the price is still at 15", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":15.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me when the price is now at 15", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":15.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me when it's priced at 15", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":15.0,"intervalMinutes":60})"},
        // Digits of any script, and the currency word after the amount.
        WatchCase{
            "जब कीमत ५०० से कम हो तब बताना", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":500.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me when the price drops below 1499rs", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":1499.0,"currency":"INR","intervalMinutes":60})"},
        WatchCase{
            "जब कीमत 500 रुपये से कम हो तब बताना", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":500.0,"currency":"INR","intervalMinutes":60})"},
        // Times told as "half past", "quarter to", "5ish", "morning 9", "at 1730" or "on 25" are no price.
        WatchCase{"notify me at half past 5 about the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me at quarter to 6 about the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me at quarter past 6 about the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me tomorrow morning 9 about the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me in the evening 7 about the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me 5ish about the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me at 1730 about the price", "Kettle", kScheduledProduct, ""},
        WatchCase{"alert me on 25 about the price", "Kettle", kScheduledProduct, ""},
        WatchCase{
            "notify me when the price is at 1730", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":1730.0,"intervalMinutes":60})"},
        WatchCase{
            "alert me on 25 if the price is under 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        // An amount of a measure ("500 ml", "2 kg", "15 inch", "256 gb") is no price.
        WatchCase{"notify me at 5 about the price of the 500 ml bottle", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the price of the 15 inch laptop", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the price of the 15\" laptop", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the price of the 256 gb model", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the price of the 10 pcs pack", "Kettle", kScheduledProduct, ""},
        WatchCase{
            "tell me when the price of the 2 kg bag is 99", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":99.0,"intervalMinutes":60})"},
        // A number is read whole: a dot or a space before three digits groups thousands only where a
        // decimal comma or the euro sign shows the writing, and a last comma group of two digits holds the
        // cents.
        WatchCase{"notify me when the price drops below 1.499", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me when the price is 1.299 euros", "Kettle", kScheduledProduct, ""},
        WatchCase{"alert me when iphone 15 price drops below 1.499", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me when the price drops below 1 499", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me when the price drops below ₹1 299", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me when the price drops below 1.4999", "Kettle", kScheduledProduct, ""},
        WatchCase{
            "notify me when the price drops below 1.499,00 €", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":1499.0,"currency":"EUR","intervalMinutes":60})"},
        WatchCase{
            "notify me when the price drops below €1.499", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":1499.0,"currency":"EUR","intervalMinutes":60})"},
        WatchCase{
            "notify me when the price drops below 1 499 €", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":1499.0,"currency":"EUR","intervalMinutes":60})"},
        WatchCase{
            "notify me when the price drops below €19,99", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":19.99,"currency":"EUR","intervalMinutes":60})"},
        WatchCase{
            "notify me when the price drops below 19,99 €", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":19.99,"currency":"EUR","intervalMinutes":60})"},
        WatchCase{
            "notify me when the price drops below 19,99 euro", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":19.99,"intervalMinutes":60})"},
        WatchCase{
            "notify me when the price drops below 14,99,999", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":1499999.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me when the price drops below 1,499.50", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":1499.5,"intervalMinutes":60})"},
        // "/-" after a rupee amount stands between it and its comparison.
        WatchCase{
            "jab iphone 15 ki keemat 60000/- se kam ho to batana", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":60000.0,"intervalMinutes":60})"},
        WatchCase{
            "jab iphone 15 ki keemat ₹60,000/- se kam ho to batana", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":60000.0,"currency":"INR","intervalMinutes":60})"},
        WatchCase{
            "jab iphone 15 ki keemat 60000 se kam ho to batana", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":60000.0,"intervalMinutes":60})"},
        // A price that settles or lands at an amount stands at it.
        WatchCase{
            "notify me when the price settles at 15", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":15.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me when the price lands at 20", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":20.0,"intervalMinutes":60})"}));

// A request to be reminded of something to do makes no watch of any kind, whatever it names: the planner
// sets the reminder. A restock or page change is watched only where the request waits for it; their words
// count as whole words, and "10 past 5" or "in 3d" tells a time, not a price.
INSTANTIATE_TEST_SUITE_P(
    Reminders, WatchParse,
    ::testing::Values(
        WatchCase{"remind me to restock the fridge on friday", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me in 2 hours to restock the printer paper", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me to check the page for updates at 5 pm", "News", "https://news.example/live", ""},
        WatchCase{"alert me tomorrow to check if it is back in stock", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me at 6 to look at the page changes", "News", "https://news.example/live", ""},
        WatchCase{"remind me about the restock on friday", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me about the page update", "News", "https://news.example/live", ""},
        WatchCase{"notify me about the price at 10 past 5", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the price at 20 to 6", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the price at 10 minutes past 5", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the price in 3d", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the stock photos", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the pages on exchange rates", "News", "https://news.example/live", ""},
        WatchCase{"remind me when it is back in stock", "Kettle", kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"notify me when it is restocked", "Kettle", kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"remind me if this page changes", "News", "https://news.example/live",
                  R"(News|https://news.example/live|{"kind":"pageChange","intervalMinutes":60})"},
        WatchCase{"notify me when the webpage is updated", "News", "https://news.example/live",
                  R"(News|https://news.example/live|{"kind":"pageChange","intervalMinutes":60})"},
        WatchCase{"notify me of changes on this page", "News", "https://news.example/live",
                  R"(News|https://news.example/live|{"kind":"pageChange","intervalMinutes":60})"},
        WatchCase{
            "notify me at 10 past 5 if the price drops below 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"},
        WatchCase{"notify me when the price drops from 20 to 15", "Kettle", kScheduledProduct, ""},
        WatchCase{
            "notify me when the price drops to 10 rupees", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":10.0,"currency":"INR","intervalMinutes":60})"}));

// A request shaped "remind, notify, alert or tell me ... to <something to do>" is a reminder wherever its
// time stands, and "once a week" or "once a day" tells how often, not an event. A restock or a change is
// watched only where an event word governs it ("when it is back in stock", "once it's restocked", "as
// soon as the page changes"), not where the event is something the user does ("if i need to restock").
// A word that ends in "page" or "site" names a page.
INSTANTIATE_TEST_SUITE_P(
    ReminderShapes, WatchParse,
    ::testing::Values(
        WatchCase{"notify me to restock the printer paper on friday", "Kettle", kScheduledProduct, ""},
        WatchCase{"alert me to restock the printer paper tomorrow", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me friday to restock the fridge", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me Friday morning to restock the printer paper", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me 2 hours from now to restock the printer paper", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me once a week to restock the fridge", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me on friday if i need to restock the fridge", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me later to check the page for updates", "News", "https://news.example/live", ""},
        WatchCase{"remind me once a day to check the page for updates", "News", "https://news.example/live",
                  ""},
        WatchCase{"notify me about stock market updates", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the stockings", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me when this is back in stock", "Kettle", kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"remind me once it's restocked", "Kettle", kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"remind me as soon as the page changes", "News", "https://news.example/live",
                  R"(News|https://news.example/live|{"kind":"pageChange","intervalMinutes":60})"},
        WatchCase{"notify me when the homepage changes", "News", "https://news.example/live",
                  R"(News|https://news.example/live|{"kind":"pageChange","intervalMinutes":60})"},
        WatchCase{"alert me as soon as the website is updated", "News", "https://news.example/live",
                  R"(News|https://news.example/live|{"kind":"pageChange","intervalMinutes":60})"},
        WatchCase{"alert me to changes on this page", "News", "https://news.example/live",
                  R"(News|https://news.example/live|{"kind":"pageChange","intervalMinutes":60})"},
        WatchCase{"watch this page for updates once a day", "News", "https://news.example/live",
                  R"(News|https://news.example/live|{"kind":"pageChange","intervalMinutes":60})"}));

// A request that names a time to be told something is a reminder, never a watch, whatever it is told
// of; an hour or its minutes in words before "past" or "to" tell a time where they stand as one, not a
// price, and "half nine" is a time too. An event clause
// asks for the watch it names whatever verb comes first, a time beside it or not.
INSTANTIATE_TEST_SUITE_P(
    ToldAtATime, WatchParse,
    ::testing::Values(
        WatchCase{"notify me in 2 hours about the restock of this filter", "Kettle", kScheduledProduct, ""},
        WatchCase{"alert me tomorrow at 9 am about the homepage update", "News", "https://news.example/live",
                  ""},
        WatchCase{"notify me about the price at ten past 5", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the price at twenty-five to 6", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the price at 5 past ten", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me tonight about the restock", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me in two hours about the page changes", "News", "https://news.example/live", ""},
        WatchCase{"alert me on friday about the restock", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me at noon about the homepage update", "News", "https://news.example/live", ""},
        WatchCase{"remind me to check if it's back in stock", "Kettle", kScheduledProduct, ""},
        WatchCase{"remind me to see when the page changes", "News", "https://news.example/live", ""},
        WatchCase{"notify me about the restock at half nine", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the restock at half past nine", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the restock at quarter to six", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the restock by five to seven", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me ten past five about the restock", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the restock, ten past five", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me about the restock this weekend", "Kettle", kScheduledProduct, ""},
        WatchCase{"notify me this weekend about the restock", "Kettle", kScheduledProduct, ""},
        // Without a time, the request asks for the watch it names: a time word inside a thing's name, or
        // numbers joined by "to" that do not stand as a time, tell none.
        WatchCase{"notify me about the restock of this filter", "Kettle", kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"notify me about the restock of the weekend bag", "Kettle", kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"notify me about the restock of my night cream", "Kettle", kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"notify me about the restock of sizes five to seven", "Kettle", kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"notify me about the restock of sizes 5 to 7", "Kettle", kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"notify me of changes on this page every morning", "News", "https://news.example/live",
                  R"(News|https://news.example/live|{"kind":"pageChange","intervalMinutes":60})"},
        WatchCase{"remind me to buy it when it's back in stock", "Kettle", kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"notify me in 2 hours if it is back in stock", "Kettle", kScheduledProduct,
                  R"(Kettle|https://shop.example/kettle|{"kind":"restock","intervalMinutes":60})"},
        WatchCase{"remind me tomorrow if the homepage changes", "News", "https://news.example/live",
                  R"(News|https://news.example/live|{"kind":"pageChange","intervalMinutes":60})"},
        WatchCase{
            "remind me to buy this when the price drops below 400", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":400.0,"intervalMinutes":60})"},
        WatchCase{
            "notify me at ten past 5 if the price is 300", "Kettle", kScheduledProduct,
            R"(Kettle|https://shop.example/kettle|{"kind":"price","targetPrice":300.0,"intervalMinutes":60})"}));

// Not a table row, because a title of 200 letters is easier to build than to write out, and
// because it also checks fields that describeWatch leaves out. A title that is too long is cut and
// the watch still made. RestockReminderRequest, by contrast, refuses a title of 161 characters, so
// the cut to 160 here ends at the longest title that the request type accepts.
TEST(WatchParse, TheTitleIsCutTo160Characters) {
  const auto action = ScheduleTaskIntent::parse(QStringLiteral("notify me when back in stock"),
                                                QString(200, u'k'), QString::fromUtf8(kScheduledProduct));
  // Needed before the optional is read below; without a watch the remaining checks have nothing to
  // look at.
  ASSERT_TRUE(action.has_value());
  EXPECT_EQ(action->arguments.value(QStringLiteral("title")), QString(160, u'k'));
  // The description is a fixed sentence that names the kind of check. It does not repeat what the
  // user typed, unlike the history search in the router's tests, whose description is the trimmed
  // command.
  EXPECT_EQ(action->description, QStringLiteral("Schedule the requested restock check"));
  // A watch is made without asking again. The router's test expects the same of a price watch, so
  // a change here has to be matched there.
  EXPECT_FALSE(action->needsConfirmation);
}

// A research row needs a time zone as well as the text, because "tomorrow at 9 am" is a different
// instant in each place. There is no field for the page's title: the test passes the same one for
// all rows, and the task's own words are expected in its place. As in WatchCase, a null url means
// that no page address is known.
struct ResearchCase {
  // An IANA zone name, used to build the fake clock. It has to be one that Qt can find on the
  // machine that runs the tests; for an unknown name QTimeZone is invalid, and local times cannot
  // be worked out.
  const char* zone;
  const char* text;
  const char* url;
  // "title|request|when|url", or empty for nothing.
  const char* expected;
};

// Flattens a research task as describeWatch does a watch, with four fields. The request is the
// text without its time and without a leading "schedule": "schedule research on this page in 30
// minutes" leaves "research on this page". The when field is the chosen instant in UTC with
// milliseconds, always ending in "Z", so rows from different zones can be compared directly and a
// wrong offset shows up as a wrong hour.
QString describeResearch(const std::optional<AgentAction>& action) {
  if (!action) return {};
  // Guards against a text that is read as a watch. As in describeWatch, it can only be an EXPECT,
  // since the function returns a value.
  EXPECT_EQ(action->type, varnel::AgentActionType::scheduleResearch);
  // Checked here once for all rows, as the sentence does not depend on the task, its time or its
  // page.
  EXPECT_EQ(action->description, QStringLiteral("Save this research task for the requested time"));
  const auto& a = action->arguments;
  // The "-" stands in only when there is no url argument at all. An argument that is present but
  // empty would end the line with a bare "|" and fail, so the rows also check that an unknown
  // address is left out and not stored empty.
  return a.value(QStringLiteral("title")) + u'|' + a.value(QStringLiteral("request")) + u'|' +
         a.value(QStringLiteral("when")) + u'|' + a.value(QStringLiteral("url"), QStringLiteral("-"));
}

// Saturday 7 March 2026, 20:00 in New York (the night before its clocks go forward), 06:30 on Sunday in
// Kolkata.
const foundation::Time kNow = foundation::Time::fromUtc({2026, 3, 8, 1, 0, 0, 0});

// Kept apart from WatchParse although both call the same parse function, because these rows make
// sense only under a fixed clock. With the real one, "today at 11 pm" would give another instant
// every day, and the dates written out in 2026 would one day lie in the past and be refused.
class ResearchParse : public ::testing::TestWithParam<ResearchCase> {};

// Exactly one time must be found. "in 2 hours and again in 3 hours" names two and "every day in 1
// hour" asks for repetition, so both give nothing; neither is cut down to its first time. The time
// is then taken out of the text and the rest is kept as typed, capitals included: "Research
// laptops tomorrow at 9 PM" leaves "Research laptops". That rest serves as both title and request.
TEST_P(ResearchParse, ReadsOneTimeAndKeepsTheTask) {
  const ResearchCase& c = GetParam();
  // The instant is the same for all rows, and only the zone changes how it reads. In New York it
  // is still Saturday evening, so "tomorrow" is 8 March; in Kolkata Sunday has begun, so
  // "tomorrow" is 9 March. That is why "tomorrow at 9 am" in Kolkata gives 03:30 UTC on the 9th:
  // 09:00 less the offset of five and a half hours.
  foundation::FakeClock clock(kNow, QTimeZone(QByteArray(c.zone)));
  // Puts the fake clock in force for the rest of this scope. parse takes no time argument, so this
  // is the only way the row's zone reaches it. The order of the two lines matters: the override is
  // built from the clock, and as locals are destroyed in reverse, it is gone before the clock is.
  // It also needs a name, since an unnamed temporary would end with its own statement, before
  // parse is called.
  foundation::ClockOverride override(clock);
  // The title "Page" is passed in every row and must not appear in any result. It shows that a
  // research task is named after its own words, whereas a watch takes the title of the page.
  EXPECT_EQ(describeResearch(ScheduleTaskIntent::parse(QString::fromUtf8(c.text), QStringLiteral("Page"),
                                                       optional(c.url))),
            QString::fromUtf8(c.expected))
      << c.zone << ": " << c.text;
}

// The zone for the change of clocks. The offset is five hours until 02:00 on 8 March and four
// hours after it, so the rows before and after that moment need different sums: "today at 11 pm"
// is 04:00 UTC, five hours on, and "tomorrow at 21" is 01:00 UTC, four hours on.
constexpr const char* kNewYork = "America/New_York";
// A zone with a half-hour offset and no change of clocks. It catches code that handles whole hours
// only, and keeps the rows on durations and written-out dates free of the jump that New York has
// that night.
constexpr const char* kKolkata = "Asia/Kolkata";

// Times that have passed or cannot exist give nothing: in New York it is 20:00, so "today at
// 19:00" is too late, and 13:75, 30 February, 24:00 and an offset of +24:00 are refused and not
// rolled over. The missing 02:30 is the exception: it moves on by the hour that is skipped, to
// 03:30 local time, or 07:30 UTC. Waits run from one minute upwards: 0 is refused, and so is
// 525601, one more than the 525600 minutes in 365 days. An address in the text is used before the
// page's.
INSTANTIATE_TEST_SUITE_P(
    Rows, ResearchParse,
    ::testing::Values(
        ResearchCase{kNewYork, "research laptops tomorrow at 9", nullptr, ""},
        ResearchCase{kNewYork, "research laptops tomorrow at 21", nullptr,
                     "research laptops|research laptops|2026-03-09T01:00:00.000Z|-"},
        ResearchCase{kNewYork, "Research laptops tomorrow at 9 PM", nullptr,
                     "Research laptops|Research laptops|2026-03-09T01:00:00.000Z|-"},
        // 02:30 does not exist that night: the clocks jump from 02:00 to 03:00.
        ResearchCase{kNewYork, "research laptops tomorrow at 2:30 am", nullptr,
                     "research laptops|research laptops|2026-03-08T07:30:00.000Z|-"},
        ResearchCase{kNewYork, "research laptops today at 11 pm", nullptr,
                     "research laptops|research laptops|2026-03-08T04:00:00.000Z|-"},
        ResearchCase{kNewYork, "research laptops today at 19:00", nullptr, ""},
        ResearchCase{kNewYork, "research laptops today at 0", nullptr, ""},
        ResearchCase{kNewYork, "research laptops tomorrow at 13:75", nullptr, ""},
        ResearchCase{kKolkata, "research laptops tomorrow at 9 am", nullptr,
                     "research laptops|research laptops|2026-03-09T03:30:00.000Z|-"},
        ResearchCase{kKolkata, "research laptops today at 9 am", nullptr,
                     "research laptops|research laptops|2026-03-08T03:30:00.000Z|-"},
        ResearchCase{kKolkata, "compare phones in 2 hours", nullptr,
                     "compare phones|compare phones|2026-03-08T03:00:00.000Z|-"},
        ResearchCase{kKolkata, "research phones 90 minutes baad", nullptr,
                     "research phones|research phones|2026-03-08T02:30:00.000Z|-"},
        ResearchCase{kKolkata, "research prices in 2 hours and again in 3 hours", nullptr, ""},
        ResearchCase{kKolkata, "compare phones every day in 1 hour", nullptr, ""},
        ResearchCase{kKolkata, "research kettles in 0 minutes", nullptr, ""},
        ResearchCase{kKolkata, "research kettles in 525601 minutes", nullptr, ""},
        ResearchCase{kKolkata, "research deals at 2026-12-14T09:00+05:30", nullptr,
                     "research deals|research deals|2026-12-14T03:30:00.000Z|-"},
        ResearchCase{kKolkata, "research deals at 2026-12-14T09:00:30.5Z.", nullptr,
                     "research deals|research deals|2026-12-14T09:00:30.500Z|-"},
        ResearchCase{kKolkata, "research deals at 2026-02-30T09:00Z", nullptr, ""},
        ResearchCase{kKolkata, "research deals at 2028-02-29T09:00Z", nullptr,
                     "research deals|research deals|2028-02-29T09:00:00.000Z|-"},
        ResearchCase{kKolkata, "research deals at 2026-03-01T09:00Z", nullptr, ""},
        ResearchCase{kKolkata, "research deals at 2026-12-14T24:00Z", nullptr, ""},
        ResearchCase{kKolkata, "research deals at 2026-12-14T09:00+24:00", nullptr, ""},
        ResearchCase{
            kKolkata, "schedule research on this page in 30 minutes", "https://news.example/a",
            "research on this page|research on this page|2026-03-08T01:30:00.000Z|https://news.example/a"},
        ResearchCase{kKolkata, "schedule research on this page in 30 minutes", nullptr,
                     "research on this page|research on this page|2026-03-08T01:30:00.000Z|-"},
        ResearchCase{
            kKolkata, "research https://a.example/deals, in 1 hour", "https://news.example/a",
            "research https://a.example/deals|research https://a.example/deals|2026-03-08T02:00:00.000Z|"
            "https://a.example/deals,"},
        ResearchCase{kKolkata, "research this page in 1 hour", "varnel://settings", ""}));

// Two lengths are treated differently. The title is only a label, so it may be cut; the request is
// the task itself, and a shortened one could ask for something else, so a text that is too long is
// refused as a whole.
TEST(ResearchParse, LongRequestsAreRefusedAndLongTitlesCut) {
  // No zone is given because "in 1 hour" is counted from the current instant and comes out the
  // same everywhere. The clock is still fixed, so that the test does not depend on when it is run.
  foundation::FakeClock clock(kNow);
  foundation::ClockOverride override(clock);
  // 209 characters: 9 for the word and its space, then 200 letters. That is above the title's
  // limit and far below the length that is refused further down.
  const QString task = QStringLiteral("research ") + QString(200, u'k');
  // Neither a title nor an address is passed, so the task has to stand without a page, and the
  // title checked below can only come from the text.
  const auto action =
      ScheduleTaskIntent::parse(task + QStringLiteral(" in 1 hour"), std::nullopt, std::nullopt);
  ASSERT_TRUE(action.has_value());
  // The cut title is the 9 characters of "research " and 151 of the 200 letters.
  EXPECT_EQ(action->arguments.value(QStringLiteral("title")), task.left(160));
  // The request keeps all 209 characters, and only " in 1 hour" is gone. If the title's limit were
  // applied to it too, this line would fail.
  EXPECT_EQ(action->arguments.value(QStringLiteral("request")), task);
  // The task here is 1994 characters long, and 2004 with " in 1 hour". Its time is the same valid
  // one as above, so the length is the only thing that can make parse give nothing. Whoever
  // changes the limit has to keep both cases in view: 219 characters in all must pass, and 2004
  // must not.
  EXPECT_FALSE(ScheduleTaskIntent::parse(
                   QStringLiteral("research ") + QString(1985, u'k') + QStringLiteral(" in 1 hour"),
                   std::nullopt, std::nullopt)
                   .has_value());
}

}  // namespace
