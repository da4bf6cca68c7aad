/*
 * Checks how compareShopping turns the shopping evidence of pages into rows, decides whether they
 * can be ranked, and renders the result as Markdown. Evidence is a JSON object built by phoneOffer
 * or by hand and attached to a page with test::productPage. The tests go from single rows (stock,
 * variant, price, site) to rankings across rows, then to the report text. A doubt about an offer
 * shows up as a note on its row, and a problem with the ranking as a note on the comparison.
 */
#include "productivity_fixtures.h"

#include "varnel/services/browser_productivity_tools.h"

#include <QFile>

namespace {

using namespace varnel::services;
using S = ShoppingStockStatus;

// A verified phone offer; `extra` adds or replaces keys of its shopping evidence.
ObservedProductivityPage phoneOffer(const char* url, const char* price, const char* extra = "") {
  // extra goes in last and must start with its own comma. Where it repeats a key, such as
  // availability, the tests count on the later value winning when the JSON is read. sourceUrl
  // repeats the page address because an offer is verified only when the two agree.
  const std::string json =
      std::string(R"({"productIdentityObserved":true,"product":"Pixel 8","sourceUrl":")") + url +
      R"(","color":"Obsidian","storage":"128 GB","ordinaryPrice":")" + price +
      R"(","availability":"In stock","shipping":"Free delivery")" + extra + "}";
  ObservedProductivityPage page = test::productPage(url, json.c_str());
  page.metadata = {{QStringLiteral("og:site_name"), QStringLiteral("Shop ") + test::text(url).mid(8, 1)}};
  return page;
}

ShoppingRow onlyShoppingRow(const ObservedProductivityPage& page) {
  // value(0) gives a default row when there are none, so a missing row shows up as failed
  // expectations and not as an access out of range.
  return BrowserProductivityTools::compareShopping({page}).rows.value(0);
}

// This note and the next open a comparison's notes in this order, with or without a ranking, so
// notes about the outcome start at index 2.
const QString kFixed1 = QStringLiteral(
    "Each row keeps one visible product and its selected variant with its own source. Bank/card and exchange "
    "offers are conditional and never used as the ordinary price. Missing prices, variants and stock stay "
    "unverified.");
const QString kFixed2 = QStringLiteral(
    "Only matching observed variants with a known currency, ordinary price and in-stock evidence can be "
    "ranked. "
    "Shipping, taxes and checkout totals are separate.");
// Expected for two sold-out offers. A single available offer gets no such note.
const QString kFewer = QStringLiteral(
    "Fewer than two verified matching in-stock offers are available; no lowest-price ranking.");
// Expected when the offers are in stock but cannot be compared, for instance INR against EUR or
// 128 GB against 256 GB.
const QString kDifferent = QStringLiteral(
    "Different or unverified product variants, stock, ordinary prices or currencies prevent a price "
    "ranking.");

struct StockCase {
  const char* availability;
  bool conflict;
  S status;
};

class StockStatus : public ::testing::TestWithParam<StockCase> {};

TEST_P(StockStatus, FollowsTheWordsAndAConflictFlag) {
  // The flag must be the JSON value true to count. The other cases send the string "yes", which
  // must leave the status to the words.
  const std::string extra = std::string(R"(,"availability":")") + GetParam().availability +
                            R"(","availabilityConflict":)" + (GetParam().conflict ? "true" : "\"yes\"");
  EXPECT_EQ(onlyShoppingRow(phoneOffer("https://a.test/p", "INR 100", extra.c_str())).stockStatus,
            GetParam().status);
}

// Negative wording has to be looked at before positive: "Not in stock" contains "in stock", and
// "Unavailable for delivery" contains "available". Text that points both ways, like "In stock
// soon, pre-order now", is unknown, and so is text that says nothing about stock. A conflict flag
// overrides even a plain "In stock".
INSTANTIATE_TEST_SUITE_P(Cases, StockStatus,
                         ::testing::Values(StockCase{"Out of stock", false, S::outOfStock},
                                           StockCase{"Sold-out", false, S::outOfStock},
                                           StockCase{"Not in stock", false, S::outOfStock},
                                           StockCase{"Pre-order", false, S::outOfStock},
                                           StockCase{"Currently unavailable", false, S::outOfStock},
                                           StockCase{"Unavailable for delivery", false, S::outOfStock},
                                           StockCase{"In stock", false, S::inStock},
                                           StockCase{"instock", false, S::inStock},
                                           StockCase{"Available now", false, S::inStock},
                                           StockCase{"Available for purchase", false, S::inStock},
                                           StockCase{"In stock soon, pre-order now", false, S::unknown},
                                           StockCase{"Ships in 2 days", false, S::unknown},
                                           StockCase{"In stock", true, S::unknown}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ShoppingRows, AVerifiedCompletePhoneOfferIsRankableWithItsVariantKey) {
  const ShoppingRow row = onlyShoppingRow(phoneOffer("https://a.test/p", "₹74,999", R"(,"condition":"New")"));
  EXPECT_EQ(row.site, QStringLiteral("Shop a"));
  EXPECT_EQ(row.price, 74999.0);
  EXPECT_EQ(row.currency, QStringLiteral("INR"));
  // The evidence keeps the page's own spelling, while price and currency hold what was read from
  // it.
  EXPECT_EQ(row.priceEvidence, QStringLiteral("₹74,999"));
  EXPECT_TRUE(row.rankable);
  EXPECT_EQ(row.stockStatus, S::inStock);
  // The parts are lower-cased and lose their spaces, so "128 GB" and "128GB" give the same key.
  // Missing details leave empty places between the bars, which keeps "new" in the last of the
  // eight positions.
  EXPECT_EQ(row.variantKey, QStringLiteral("pixel8|obsidian|128gb|||||new"));
  EXPECT_TRUE(row.notes.isEmpty()) << row.notes.join(QLatin1Char('\n')).toStdString();
}

// shopping is a piece of JSON without a leading comma, as the fixed part before it already ends in
// one. An empty note means the row must have no notes at all.
struct VariantCase {
  const char* name;
  const char* shopping;
  bool complete;
  QString note;
};

class Variants : public ::testing::TestWithParam<VariantCase> {};

TEST_P(Variants, AreCompleteOnlyWithTheIdentifyingDetails) {
  // Address, price, stock and shipping are all in order here, so the variant alone decides whether
  // the row can be ranked and whether it has a note.
  const std::string json = std::string(R"({"productIdentityObserved":true,"sourceUrl":"https://a.test/p",)") +
                           R"("ordinaryPrice":"USD 10","availability":"In stock","shipping":"Free",)" +
                           GetParam().shopping + "}";
  const ShoppingRow row = onlyShoppingRow(test::productPage("https://a.test/p", json.c_str()));
  EXPECT_EQ(row.variantKey.has_value(), GetParam().complete);
  EXPECT_EQ(row.rankable, GetParam().complete);
  EXPECT_EQ(row.notes, GetParam().note.isEmpty() ? QStringList{} : QStringList{GetParam().note});
}

// A phone needs both colour and storage; the Galaxy S24 with just a colour gets this note.
const QString kPhoneNote = QStringLiteral("The exact colour/storage variant is incomplete; no ranking.");
// A laptop passes with a SKU, with a model, or with processor, RAM and storage together.
const QString kLaptopNote = QStringLiteral(
    "An exact laptop SKU or processor/RAM/storage configuration was not observed; no ranking.");
// Products count as phones or laptops by brand names too, such as Galaxy or ThinkPad. When both
// kinds of word occur the laptop rule wins. "Smartphone" does not count as the word phone, so that
// case needs no colour or storage, just like the desk lamp. The names become test names, so they
// must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, Variants,
    ::testing::Values(
        VariantCase{"phoneWithoutStorage", R"("product":"Galaxy S24","color":"Black")", false, kPhoneNote},
        VariantCase{"phoneComplete", R"("product":"Galaxy S24","color":"Black","storage":"256GB")", true, {}},
        VariantCase{"laptopWithSku", R"("product":"ThinkPad X1","sku":"21HM")", true, {}},
        VariantCase{"laptopWithModel", R"("product":"MacBook Air","model":"MXCR3")", true, {}},
        VariantCase{"laptopConfig",
                    R"("product":"Acer laptop","processor":"i5","ram":"16GB","storage":"512GB")",
                    true,
                    {}},
        VariantCase{"laptopBare", R"("product":"HP Victus 15")", false, kLaptopNote},
        VariantCase{"phoneAndLaptopWords", R"("product":"Phone stand for laptop")", false, kLaptopNote},
        VariantCase{"otherProduct", R"("product":"Desk lamp")", true, {}},
        VariantCase{"wordInsideWord", R"("product":"Smartphone case")", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShoppingRows, AnOfferFromAnotherAddressIsNotVerifiedAndCountsAsUnknownStock) {
  ObservedProductivityPage page =
      phoneOffer("https://a.test/p", "INR 100", R"(,"availability":"Out of stock")");
  // Changing the address after the page is built makes it differ from sourceUrl in the evidence.
  // The product name is kept, but the price of INR 100 is no longer assigned to the row.
  page.url = QStringLiteral("https://a.test/other");
  const ShoppingRow row = onlyShoppingRow(page);
  EXPECT_EQ(row.product, QStringLiteral("Pixel 8"));
  EXPECT_EQ(row.price, std::nullopt);
  EXPECT_EQ(row.priceEvidence, QString());
  // The row's last note still follows the words "Out of stock", but the status is unknown. That is
  // why the comparison below has no note counting an excluded offer.
  EXPECT_EQ(row.stockStatus, S::unknown);
  EXPECT_EQ(
      row.notes,
      (QStringList{QStringLiteral("A single visible product identity was not verified. Page-wide prices and "
                                  "metadata are not assigned to this row."),
                   QStringLiteral("An ordinary price for this exact product was not verified."), kPhoneNote,
                   QStringLiteral("This offer is unavailable and is excluded from available recommendations. "
                                  "Look for the same exact variant at another seller or an available "
                                  "alternative within budget. Offer a restock reminder only with user "
                                  "opt-in.")}));
  const ShoppingComparison comparison = BrowserProductivityTools::compareShopping({page});
  EXPECT_EQ(comparison.notes, (QStringList{kFixed1, kFixed2}));
}

TEST(ShoppingRows, AnEmptyEvidenceObjectGivesEveryNoteAndAHostAsSite) {
  // With no site name in the evidence or metadata, the site falls back to the host of the address,
  // in lower case.
  ObservedProductivityPage page = test::productPage("https://Store.Example.test/x", "{}");
  page.textTruncated = true;
  const ShoppingRow row = onlyShoppingRow(page);
  EXPECT_EQ(row.product, QStringLiteral("Exact product not verified"));
  EXPECT_EQ(row.site, QStringLiteral("store.example.test"));
  // The order is fixed: identity, price and variant come first, then the three checked by index
  // below.
  EXPECT_EQ(row.notes.size(), 6);
  EXPECT_EQ(row.notes.value(3), QStringLiteral("Availability was not observed."));
  EXPECT_EQ(row.notes.value(4), QStringLiteral("Shipping charges and delivery terms were not observed."));
  EXPECT_EQ(row.notes.value(5), QStringLiteral("Page text was truncated."));
  // Evidence that is an array and not an object must be tolerated, and an address without a host
  // leaves nothing to name the site by.
  EXPECT_EQ(onlyShoppingRow(test::productPage("not a url", "[]")).site, QStringLiteral("Unknown site"));
  EXPECT_EQ(onlyShoppingRow(test::productPage("http://www.xn--btwarden-tkb.com/x", "{}")).site,
            QStringLiteral("xn--btwarden-tkb.com"));
}

TEST(ShoppingRows, APriceConflictOrAnUncertainPriceIsNeverRanked) {
  // The evidence still holds INR 100, but with the flag set no price is taken from it.
  const ShoppingRow conflict =
      onlyShoppingRow(phoneOffer("https://a.test/p", "INR 100", R"(,"priceConflict":true)"));
  EXPECT_EQ(conflict.price, std::nullopt);
  EXPECT_EQ(conflict.notes.value(0),
            QStringLiteral("Multiple product prices were observed; no price was chosen."));
  EXPECT_FALSE(conflict.rankable);

  // The price is kept for display as 1.299, yet the note about its format is enough to keep the
  // row out of a ranking, since 1299 may have been meant.
  const ShoppingRow uncertain = onlyShoppingRow(phoneOffer("https://a.test/p", "USD 1.299"));
  EXPECT_EQ(uncertain.price, 1.299);
  EXPECT_EQ(uncertain.notes,
            QStringList{QStringLiteral(
                "Three digits after the decimal separator make the amount format uncertain.")});
  EXPECT_FALSE(uncertain.rankable);

  // A bare $ gives an amount without a currency, and amounts in unknown currencies cannot be
  // compared.
  const ShoppingRow noCode = onlyShoppingRow(phoneOffer("https://a.test/p", "$100"));
  EXPECT_EQ(noCode.price, 100.0);
  EXPECT_FALSE(noCode.rankable);
}

TEST(ShoppingRanking, NamesTheCheapestOfMatchingOffersOrSaysWhyNot) {
  // Both offers share product, colour and storage, so their variant keys match and the price
  // decides: 72499 is below 74999.
  const auto a = phoneOffer("https://a.test/p", "INR 74,999");
  const auto b = phoneOffer("https://b.test/p", "INR 72,499");
  ShoppingComparison comparison = BrowserProductivityTools::compareShopping({a, b});
  EXPECT_EQ(comparison.lowestPriceSource, QStringLiteral("https://b.test/p"));
  EXPECT_EQ(comparison.notes, (QStringList{kFixed1, kFixed2}));

  // The tie is found on the values read: "INR 74,999" and "₹74,999.00" are both 74999 in INR, so
  // neither source is named.
  comparison = BrowserProductivityTools::compareShopping({a, phoneOffer("https://b.test/p", "₹74,999.00")});
  EXPECT_EQ(comparison.lowestPriceSource, std::nullopt);
  EXPECT_EQ(comparison.notes.last(), QStringLiteral("The lowest observed item price is tied."));

  // 800 is the smaller number, but without a shared currency no offer may be called the cheapest.
  comparison = BrowserProductivityTools::compareShopping({a, phoneOffer("https://b.test/p", "EUR 800")});
  EXPECT_EQ(comparison.lowestPriceSource, std::nullopt);
  EXPECT_EQ(comparison.notes.last(), kDifferent);

  // INR 1 would win on price, so this shows that a different storage size blocks the ranking and
  // is not just skipped over.
  comparison = BrowserProductivityTools::compareShopping(
      {a, phoneOffer("https://b.test/p", "INR 1", R"(,"storage":"256 GB")")});
  EXPECT_EQ(comparison.notes.last(), kDifferent);

  // With one available offer there is nothing to rank, and no note says so.
  comparison = BrowserProductivityTools::compareShopping({a});
  EXPECT_EQ(comparison.notes, (QStringList{kFixed1, kFixed2}));
  EXPECT_EQ(comparison.lowestPriceSource, std::nullopt);
}

TEST(ShoppingRanking, CountsUnavailableOffersInTheLastNote) {
  // The second availability replaces the "In stock" from phoneOffer. At INR 1 these would be the
  // cheapest offers if they were counted.
  const auto out = [](const char* url) { return phoneOffer(url, "INR 1", R"(,"availability":"Sold out")"); };
  ShoppingComparison comparison = BrowserProductivityTools::compareShopping({out("https://a.test/p")});
  EXPECT_TRUE(
      comparison.notes.last().startsWith(QStringLiteral("1 unavailable offer excluded. Do not count")));
  comparison = BrowserProductivityTools::compareShopping({out("https://a.test/p"), out("https://b.test/p")});
  // The reason for the missing ranking comes before the count of excluded offers, which stays
  // last. The wording changes from "offer" to "offers" with the count.
  EXPECT_EQ(comparison.notes.value(2), kFewer);
  EXPECT_EQ(
      comparison.notes.value(3),
      QStringLiteral("2 unavailable offers excluded. Do not count these toward a requested list of available "
                     "recommendations; research and label suitable available alternatives."));
}

TEST(ShoppingReport, EscapesPageTextAndKeepsEachOfferOnOneTableLine) {
  // The row is filled by hand, so this test covers the rendering and none of the evidence reading.
  // Designated initializers must follow the order in which ShoppingRow declares its fields.
  const ShoppingRow row{.product = QStringLiteral("Phone | Pro\nMax"),
                        .site = QStringLiteral("<Shop>"),
                        .price = 1234.5,
                        .currency = QStringLiteral("INR"),
                        .sourceUrl = QStringLiteral("https://a.test/p_1"),
                        .priceEvidence = QStringLiteral("₹1,234.50"),
                        .notes = {QStringLiteral("Note *one*")},
                        .storage = QStringLiteral("128GB"),
                        .bankOffer = QStringLiteral("10% off\r\nwith card")};
  // The second row leaves out price, offers, stock, evidence and notes to show what stands in for
  // each: "Unknown", "Not verified", or no line at all. The lowest price source is given, not
  // worked out, and is printed as it is apart from escaping.
  const ShoppingComparison comparison{
      .rows = {row, ShoppingRow{.product = QStringLiteral("Other"),
                                .site = QStringLiteral("B"),
                                .sourceUrl = QStringLiteral("https://b.test/")}},
      .notes = {QStringLiteral("Fixed.")},
      .lowestPriceSource = QStringLiteral("https://a.test/p_1")};
  // A raw line break would end the table row, so both "\n" and "\r\n" become a single <br>. It has
  // to be put in after escaping, or it would come out as text like the <Shop> name. Bars in page
  // text are escaped so they do not open a new column, and the price is written with two decimals.
  EXPECT_EQ(
      comparison.toMarkdown(),
      QStringLiteral(
          "# Shopping comparison\n\n"
          "| Product / variant | Seller / site | Ordinary item price | Bank / card offer | Exchange offer | "
          "Availability |\n"
          "| --- | --- | ---: | --- | --- | --- |\n"
          "| Phone \\| Pro<br>Max / 128GB | &lt;Shop&gt; | INR 1234.50 | 10% off<br>with card | Not verified "
          "| "
          "Unknown |\n"
          "| Other | B | Unknown | Not verified | Not verified | Unknown |\n\n"
          "Source: https://a.test/p\\_1\n"
          "Price evidence: ₹1,234.50\n"
          "- Note \\*one\\*\n\n"
          "Source: https://b.test/\n\n"
          "Lowest observed item price among verified matching in-stock offers: https://a.test/p\\_1\n\n"
          "Fixed.\n"));
}

TEST(ShoppingGolden, TwoFixturePagesGiveTheStoredReport) {
  const auto a =
      phoneOffer("https://a.test/pixel", "INR 74,999", R"(,"bankOffer":"₹2,000 off with HDFC cards")");
  // A JSON null takes the place of "Free delivery", so this page has no shipping terms, while the
  // first page keeps them. The offers differ in their bank and exchange details too, but both
  // prices read as INR.
  const auto b =
      phoneOffer("https://b.test/pixel", "₹72,499", R"(,"shipping":null,"exchangeOffer":"Up to ₹5,000")");
  QFile file(QStringLiteral(PRODUCTIVITY_GOLDEN_DIR "/shopping-comparison.md"));
  // Without this stop, an unreadable file would be compared as empty text and hide the real cause.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(BrowserProductivityTools::compareShopping({a, b}).toMarkdown(),
            QString::fromUtf8(file.readAll()));
}

}  // namespace
