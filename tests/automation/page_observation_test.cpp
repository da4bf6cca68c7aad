/*
 * Checks the path from a fetched page to a watch result, and the address filter beside it.
 * PageObservation reads text, price, currency and availability from HTML, and evaluateWatch
 * compares such an observation with what the watch stored at its last check. Small builders make
 * observations with a single signal, so each kind of watch can be tried alone. The last table
 * covers which IP addresses count as public.
 */
#include "varnel/services/page_observation.h"
#include "foundation/errors.h"
#include "foundation/host_address.h"
#include "varnel/services/public_address.h"
#include "varnel/services/watch_evaluation.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace varnel::services;

TEST(PageObservationPrice, ReadsGroupingAndDecimalSeparatorsTheWayTheDigitsSay) {
  // A separator's role follows from the digits around it. In "1.299,95" the comma comes last and
  // marks the decimals, so the point is grouping; "1,00,000" uses groups of two and gives 100000;
  // "12,5" has a single digit after the comma and gives 12.5.
  const struct {
    const char* text;
    std::optional<double> price;
  } cases[] = {
      {"Rs. 1,00,000", 100000}, {"€ 1.299,95", 1299.95},    {"$1,299.99", 1299.99},      {"12,5", 12.5},
      {"1 299,00", 1299},       {"below 1,299.50", 1299.5}, {"no digits", std::nullopt}, {"₹ 70000", 70000},
  };
  for (const auto& c : cases) {
    // The texts contain € and ₹, so they have to be decoded as UTF-8; reading them as Latin-1
    // would garble the symbols.
    EXPECT_EQ(PageObservation::parsePrice(QString::fromUtf8(c.text)), c.price) << c.text;
  }
}

TEST(PageObservationAvailability, OutOfStockWordsWinAndUnknownLabelsSayNothing) {
  // The text "not-available" contains "available" but must give false, so negative wording has to
  // take precedence. Text without a known label gives no value, which is different from false: a
  // restock watch must not take silence for sold out.
  const struct {
    std::optional<QString> text;
    std::optional<bool> available;
  } cases[] = {
      {QStringLiteral("https://schema.org/InStock"), true},
      {QStringLiteral("Sold out"), false},
      {QStringLiteral("OutOfStock"), false},
      {QStringLiteral("not-available"), false},
      {QStringLiteral("available"), true},
      {QStringLiteral("Only 3 left"), std::nullopt},
      {QStringLiteral("   "), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageObservation::parseAvailability(c.text), c.available)
        << c.text.value_or("(none)").toStdString();
  }
}

// Wraps the offers in a Product inside a JSON-LD script. Calling it twice and joining the results
// gives a page with two products.
QString product(const QString& offers) {
  return QStringLiteral(R"(<script type="application/ld+json">{"@type":"Product","offers":%1}</script>)")
      .arg(offers);
}

TEST(PageObservationHtml, StructuredDataThatDisagreesGivesNoPriceOrAvailability) {
  // Prices 10 and 12 conflict and give none, while "10" and 10 are the same number and give 10.
  // Two separate products give nothing even at equal prices, since the page doesn't say which one
  // is meant. Conflicting offers leave availability open, but for the two meta labels "Sold out"
  // stands. Tag names and the script type are matched regardless of case.
  const struct {
    QString html;
    std::optional<double> price;
    std::optional<bool> available;
  } cases[] = {
      {QStringLiteral(
           R"(<meta property="product:price:amount" content="1.299,00"><meta name="priceCurrency" content="eur">)"),
       1299, std::nullopt},
      {product(QStringLiteral(R"([{"@type":"Offer","price":"10"},{"@type":"Offer","price":"12"}])")),
       std::nullopt, std::nullopt},
      {product(QStringLiteral(R"([{"@type":"Offer","price":"10"},{"@type":"Offer","price":10}])")), 10,
       std::nullopt},
      {product(QStringLiteral(
           R"([{"@type":"Offer","availability":"OutOfStock"},{"@type":"Offer","availability":"InStock"}])")),
       std::nullopt, std::nullopt},
      {product(
           QStringLiteral(R"({"@type":"Offer","price":"5","availability":"https://schema.org/InStock"})")) +
           product(QStringLiteral(R"({"@type":"Offer","price":"5"})")),
       std::nullopt, std::nullopt},
      {QStringLiteral(
           R"(<script type=application/ld+json>{"@type":"Product","offers":{"price":"7"}}</script>)"),
       std::nullopt, std::nullopt},
      {QStringLiteral(
           R"(<SCRIPT TYPE='Application/LD+JSON'>{"@graph":[{"@type":"Offer","price":"7"}]}</SCRIPT>)"),
       7, std::nullopt},
      {QStringLiteral(
           R"(<meta name="availability" content="Sold out"><meta name="availability" content="In stock">)"),
       std::nullopt, false},
  };
  for (const auto& c : cases) {
    const PageObservation observation = PageObservation::fromHtml(c.html);
    EXPECT_EQ(observation.price, c.price) << c.html.toStdString();
    EXPECT_EQ(observation.availability, c.available) << c.html.toStdString();
  }
  // The currency is kept in the page's own spelling; ignoring case is left to the comparison in
  // evaluateWatch.
  EXPECT_EQ(PageObservation::fromHtml(cases[0].html).priceCurrency, QStringLiteral("eur"));
}

TEST(PageObservationHtml, TextLeavesOutScriptsAndStylesAndSurvivesBrokenMarkup) {
  // The "<p>" inside the script string must not be taken for markup, and the NoScript content is
  // dropped too. Entities are decoded and runs of white space become one space. A "<" that doesn't
  // start a complete tag stays as text, as in "3 < 4" and the cut-off "<i" at the end.
  const PageObservation page = PageObservation::fromHtml(
      QStringLiteral("<head><style>p{}</style><script>var x = '<p>';</script></head>"
                     "<body><p>Fish &amp; chips</p>\n\n<NoScript>enable js</NoScript><b>now</b> 3 < 4 <i"));
  EXPECT_EQ(page.text, QStringLiteral("Fish & chips now 3 < 4 <i"));
  // The meta tag is never closed before the next one starts, so everything up to the first ">"
  // counts as one tag and only the text after it remains.
  EXPECT_EQ(PageObservation::fromHtml(QStringLiteral("<meta content=x <p>text")).text,
            QStringLiteral("text"));
}

AutomationWatch watchOf(AutomationWatchKind kind) {
  AutomationWatch watch;
  watch.id = QStringLiteral("w");
  watch.name = QStringLiteral("Phone");
  watch.url = QStringLiteral("https://shop.test/");
  watch.kind = kind;
  return watch;
}

// Runs the observations through one watch, carrying what each check stores into the next.
QList<bool> changesOver(AutomationWatch watch, const QList<PageObservation>& observations) {
  // The watch is a copy, so the caller's stays untouched and can be used for another sequence. The
  // result has one entry for each observation, in the same order.
  QList<bool> changes;
  for (const PageObservation& observation : observations) {
    const WatchOutcome outcome = evaluateWatch(watch, observation);
    changes.append(outcome.changed);
    // These three values are the memory between checks. Without them every observation would be
    // judged as if it were the first.
    watch.lastFingerprint = outcome.fingerprint;
    watch.observedPrice = outcome.price;
    watch.observedAvailable = outcome.availability;
  }
  return changes;
}

// The page text is the same for every price, so a reported change can't come from the text.
PageObservation priced(double price) { return {QStringLiteral("page"), price, std::nullopt, std::nullopt}; }
PageObservation stocked(bool available) {
  return {QStringLiteral("page"), std::nullopt, std::nullopt, available};
}
PageObservation texted(const QString& text) { return {text, std::nullopt, std::nullopt, std::nullopt}; }

TEST(WatchEvaluation, EachKindCountsAChangeByItsOwnRule) {
  // With a target of 100 a change is a crossing from above to the target's side. 120 is above, 95
  // crosses, 90 is already below, 130 only goes back up, and 99 crosses again.
  AutomationWatch target = watchOf(AutomationWatchKind::price);
  target.targetPrice = 100;
  EXPECT_EQ(changesOver(target, {priced(120), priced(95), priced(90), priced(130), priced(99)}),
            QList<bool>({false, true, false, false, true}));
  // Without a target, a different price counts as a change, and the first check only sets the
  // baseline.
  EXPECT_EQ(changesOver(watchOf(AutomationWatchKind::price), {priced(10), priced(10), priced(11)}),
            QList<bool>({false, false, true}));
  // Restock reports being in stock at the very first check, then only a move from unavailable to
  // available. Selling out isn't a change here.
  EXPECT_EQ(changesOver(watchOf(AutomationWatchKind::restock),
                        {stocked(true), stocked(true), stocked(false), stocked(true)}),
            QList<bool>({true, false, false, true}));
  EXPECT_EQ(changesOver(watchOf(AutomationWatchKind::pageChange), {texted("a"), texted("a"), texted("b")}),
            QList<bool>({false, false, true}));
  // The expected text is trimmed and compared without regard to case, so " In Stock " is found in
  // "Now in stock!". Finding it at the first check counts as a change, and so does losing it
  // later.
  AutomationWatch label = watchOf(AutomationWatchKind::availability);
  label.expectedText = QStringLiteral(" In Stock ");
  EXPECT_EQ(changesOver(label, {texted("Now in stock!"), texted("Now in stock!"), texted("Gone")}),
            QList<bool>({true, false, true}));
}

TEST(WatchEvaluation, ValuesFingerprintsAndMissingSignals) {
  AutomationWatch usd = watchOf(AutomationWatchKind::price);
  usd.currency = QStringLiteral("USD");
  // The price is shown with two decimals and the watch's currency in front. The observation names
  // no currency, and that doesn't count as a mismatch.
  EXPECT_EQ(evaluateWatch(usd, priced(1299)).value, QStringLiteral("USD 1299.00"));
  EXPECT_EQ(evaluateWatch(watchOf(AutomationWatchKind::price), priced(1299)).value,
            QStringLiteral("1299.00"));

  // The 600 and 601 character texts agree in the 500 that are shown, yet their fingerprints must
  // differ. So the fingerprint can't be taken from the shortened value, or changes further down a
  // page would go unnoticed.
  const QString longText = QString(600, QLatin1Char('a'));
  const WatchOutcome cut = evaluateWatch(watchOf(AutomationWatchKind::pageChange), texted(longText));
  EXPECT_EQ(cut.value, QString(500, QLatin1Char('a')) + QStringLiteral("…"));
  const WatchOutcome other =
      evaluateWatch(watchOf(AutomationWatchKind::pageChange), texted(longText + QStringLiteral("b")));
  EXPECT_NE(cut.fingerprint, other.fingerprint);
  EXPECT_EQ(cut.fingerprint.size(), 64);

  PageObservation euros = priced(5);
  euros.priceCurrency = QStringLiteral("eur");
  AutomationWatch eur = watchOf(AutomationWatchKind::price);
  eur.currency = QStringLiteral("EUR");
  EXPECT_NO_THROW(evaluateWatch(eur, euros));
  // Returns the message of a StateError, or an empty string if the evaluation succeeds, so a
  // missing error shows up as a failed comparison.
  const auto failure = [](const AutomationWatch& watch, const PageObservation& observation) {
    try {
      evaluateWatch(watch, observation);
    } catch (const foundation::StateError& error) {
      return error.message();
    }
    return QString();
  };
  EXPECT_EQ(failure(usd, euros),
            QStringLiteral("Observed currency does not match the saved target currency."));
  EXPECT_EQ(failure(watchOf(AutomationWatchKind::price), texted("x")),
            QStringLiteral("No explicit price was found. Select the price on the open page."));
  EXPECT_EQ(
      failure(watchOf(AutomationWatchKind::restock), texted("x")),
      QStringLiteral("No availability signal was found. Add the text to match or select a stock label."));
  EXPECT_EQ(failure(watchOf(AutomationWatchKind::pageChange), texted("  ")),
            QStringLiteral("The page had no readable content to compare."));
  // With a selector, the text stands for the selected element, so the price is read from "Now ₹
  // 1,499" although the observation has no price of its own. Empty text then means that the
  // selector found nothing, and the message says so.
  AutomationWatch selected = watchOf(AutomationWatchKind::price);
  selected.selector = QStringLiteral("#price");
  EXPECT_EQ(evaluateWatch(selected, texted("Now ₹ 1,499")).price, 1499);
  EXPECT_EQ(failure(selected, texted("")), QStringLiteral("The saved selector matched no readable text."));
}

// After a failed delivery, the same page must keep counting as a change, or the announcement would
// be lost. It stops once lastNotificationFingerprint equals the current fingerprint, even though
// lastError still holds the old message.
TEST(WatchEvaluation, AFailedAnnouncementCountsAsAChangeUntilItIsDelivered) {
  AutomationWatch watch = watchOf(AutomationWatchKind::pageChange);
  const WatchOutcome first = evaluateWatch(watch, texted("a"));
  watch.lastFingerprint = first.fingerprint;
  watch.lastError = QStringLiteral("Notification delivery failed: The browser is closed.");
  EXPECT_TRUE(evaluateWatch(watch, texted("a")).changed);
  watch.lastNotificationFingerprint = first.fingerprint;
  EXPECT_FALSE(evaluateWatch(watch, texted("a")).changed);
}

TEST(PublicAddress, LocalAndReservedRangesAreRefusedInEveryForm) {
  const struct {
    const char* address;
    bool isPublic;
  } cases[] = {
      {"93.184.216.34", true},
      {"2606:4700::1111", true},
      {"127.0.0.1", false},
      {"10.1.2.3", false},
      {"172.16.0.1", false},
      {"172.32.0.1", true},
      {"192.168.1.1", false},
      {"100.64.0.1", false},
      {"169.254.169.254", false},
      {"224.0.0.1", false},
      {"0.0.0.0", false},
      {"::1", false},
      {"::", false},
      {"fe80::1", false},
      {"fd00::1", false},
      {"ff02::1", false},
      {"::ffff:127.0.0.1", false},
      {"::ffff:192.168.0.1", false},
      {"::ffff:8.8.8.8", true},
      // Special-purpose IPv4 ranges: protocol assignments, documentation, benchmarking, broadcast.
      {"192.0.0.8", false},
      {"192.0.1.1", true},
      {"192.0.2.1", false},
      {"198.18.0.1", false},
      {"198.19.255.254", false},
      {"198.20.0.1", true},
      {"198.51.100.7", false},
      {"203.0.113.9", false},
      {"255.255.255.255", false},
      // IPv6 forms that carry an IPv4 address are judged by it; the IPv4-compatible form has no use.
      {"::127.0.0.1", false},
      {"::8.8.8.8", false},
      {"64:ff9b::7f00:1", false},
      {"64:ff9b::c0a8:1", false},
      {"64:ff9b::808:808", true},
      {"64:ff9b:1::1", false},
      {"2002:7f00:1::1", false},
      {"2002:a00:1::", false},
      {"2002:808:808::1", true},
      {"2001:db8::1", false},
      // The rest of the space outside global unicast, and the special ranges inside it.
      {"::ffff:0:7f00:1", false},
      {"::ffff:0:808:808", false},
      {"fec0::1", false},
      {"100::1", false},
      {"5f00::1", false},
      {"2001::1", false},
      {"2001:0:4136:e378:8000:63bf:3fff:fdd2", false},
      {"2001:2::1", false},
      {"3fff::1", false},
      {"2001:4860:4860::8888", true},
      {"2a00:1450:4001:80b::200e", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foundation::isPublicAddress(QHostAddress(QString::fromLatin1(c.address))), c.isPublic)
        << c.address;
  }
}

}  // namespace
