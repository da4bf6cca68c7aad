/*
 * Checks how a user's request becomes a watch and how source links are taken out of an answer. A
 * condition may be plain words or a JSON rule; both go through watchFromRequest, which either
 * returns a scheduled watch or throws a StateError whose message tells the user what is missing.
 * The link test covers researchSources alone.
 */
#include "foundation/errors.h"
#include "varnel/services/research_sources.h"
#include "varnel/services/watch_request.h"

#include <gtest/gtest.h>

namespace {

using namespace varnel::services;

// Returns the message of a refused condition, or "(made)" when a watch was created, so a rule that
// is wrongly accepted fails the comparison.
QString failure(const QString& condition) {
  try {
    watchFromRequest(condition, QStringLiteral("Phone"), QStringLiteral("https://shop.test/"));
  } catch (const foundation::StateError& error) {
    return error.message();
  }
  return QStringLiteral("(made)");
}

TEST(WatchRequest, WordsAndJsonRulesMakeTheWatchTheyDescribe) {
  // The price is the number after "under" or "below", so "iPhone 15 under 70000" gives 70000 and
  // not 15. A thousands comma is dropped, a JSON target may be text, and the interval is 60 unless
  // the rule sets one.
  const struct {
    const char* condition;
    AutomationWatchKind kind;
    // Empty means that the watch must not have a target price at all.
    std::optional<double> target;
    qint64 interval;
  } cases[] = {
      {"under 499 for this phone", AutomationWatchKind::price, 499, 60},
      {"below 1,299.50", AutomationWatchKind::price, 1299.5, 60},
      {"iPhone 15 under 70000", AutomationWatchKind::price, 70000, 60},
      {"when it is back in stock", AutomationWatchKind::restock, std::nullopt, 60},
      {"notify me when it changes", AutomationWatchKind::pageChange, std::nullopt, 60},
      {R"({"kind":"availability","expectedText":"In stock","intervalMinutes":30})",
       AutomationWatchKind::availability, std::nullopt, 30},
      {R"({"kind":"price","targetPrice":"99.5","currency":"INR"})", AutomationWatchKind::price, 99.5, 60},
  };
  for (const auto& c : cases) {
    const QString condition = QString::fromUtf8(c.condition);
    const AutomationWatch watch =
        watchFromRequest(condition, QStringLiteral("Phone"), QStringLiteral("https://shop.test/"));
    EXPECT_EQ(watch.kind, c.kind) << c.condition;
    EXPECT_EQ(watch.targetPrice, c.target) << c.condition;
    EXPECT_EQ(watch.intervalMinutes, c.interval) << c.condition;
    EXPECT_EQ(watch.status, AutomationStatus::scheduled);
    EXPECT_FALSE(watch.id.isEmpty());
  }
}

TEST(WatchRequest, RulesThatCannotBeWatchedSayWhatIsMissing) {
  // "[1, 2]" and "42" are valid JSON but not objects, so they get the same answer as vague words.
  // An unknown key or a kind in the wrong case is refused, not ignored. The interval 525601 is one
  // more than the minutes in 365 days.
  const struct {
    const char* condition;
    const char* message;
  } cases[] = {
      {"tell me something",
       "Specify a price, restock, page change, or an availability rule with expectedText."},
      {"[1, 2]", "Specify a price, restock, page change, or an availability rule with expectedText."},
      {"42", "Specify a price, restock, page change, or an availability rule with expectedText."},
      {"price drops", "Specify a target price."},
      {R"({"kind":"price","selector":"#p"})", "Unsupported watch rule."},
      {R"({"kind":"Price"})", "Choose a valid watch kind."},
      {R"({"kind":"restock","intervalMinutes":0})", "Invalid watch threshold or interval."},
      {R"({"kind":"restock","intervalMinutes":525601})", "Invalid watch threshold or interval."},
      {R"({"kind":"price","targetPrice":-1})", "Invalid watch threshold or interval."},
      {R"({"kind":"price"})", "Specify a target price."},
      {R"({"kind":"availability","expectedText":"  "})", "Specify availability text to match."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure(QString::fromUtf8(c.condition)), QString::fromUtf8(c.message)) << c.condition;
  }
}

TEST(ResearchSources, AddressesLoseTheirClosingPunctuationAndRepeats) {
  // The link to a.test appears twice, ending once in a full stop and once in ">", and is kept once
  // at its first position. The ftp address is left out.
  EXPECT_EQ(
      researchSources(QStringLiteral("See https://a.test/x. Also (https://b.test/y) and <https://a.test/x>, "
                                     "then https://c.test/z?! and ftp://d.test/")),
      QStringList({"https://a.test/x", "https://b.test/y", "https://c.test/z"}));
}

}  // namespace
