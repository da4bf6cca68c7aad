/*
 * Turns the structured shopping data of each page into a row and names the cheapest offer when the
 * rows allow a fair comparison. Identity is settled first for each page, because price, variant
 * key and ranking all depend on it. Availability text is then reduced to a stock status, and a row
 * becomes rankable only when nothing about it is in doubt. The comparison works on copies of the
 * rankable rows, so every page keeps its row, in page order, with notes on what was missing.
 */
#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/services/browser_productivity_tools.h"
#include "varnel/services/money_reading.h"
#include "varnel/services/productivity_text.h"

#include <algorithm>

namespace varnel::services {

namespace {

using namespace productivity;
using foundation::Json;
using foundation::Regex;

// The trimmed text of a key, or nothing when it is not text or blank.
std::optional<QString> shoppingText(const Json& shopping, const char* key) {
  // Lets callers pass the data of a page that has none; every key then reads as missing.
  if (!shopping.is_object()) return std::nullopt;
  const auto it = shopping.find(key);
  if (it == shopping.end() || !it->is_string()) return std::nullopt;
  const QString text = foundation::toQString(*it).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// A flag counts only when the page said exactly true.
bool shoppingFlag(const Json& shopping, const char* key) {
  // The text "true" or the number 1 does not count.
  if (!shopping.is_object()) return false;
  const auto it = shopping.find(key);
  return it != shopping.end() && it->is_boolean() && it->get<bool>();
}

// Falls back from the page's metadata to the host of its address, then to a fixed name, so the
// result is never empty.
QString siteOf(const ObservedProductivityPage& page) {
  QString site = metadata(page, {"merchant", "seller", "og:site_name", "site_name"}).value_or(QString());
  if (site.isEmpty()) {
    if (const auto url = foundation::parseUrl(page.url)) site = foundation::shownHost(*url);
  }
  return site.isEmpty() ? QStringLiteral("Unknown site") : site;
}

// Makes spellings comparable: "Space Black" and "space-black" both give "spaceblack". A missing
// value gives an empty part.
QString keyPart(const std::optional<QString>& value) {
  static const Regex others(QStringLiteral("[^a-z0-9]+"), u"g");
  return others.replace(value.value_or(QString()).toLower(), QString());
}

// The key is set only when complete is true. A product may match both the phone and the laptop
// words, or neither.
struct Variant {
  bool phone = false;
  bool laptop = false;
  bool complete = false;
  std::optional<QString> key{};
};

// Decides whether enough is known to say that two offers are the same article. Expects the row's
// product, colour, storage and size to be filled in already.
Variant variantOf(const Json& shopping, const ShoppingRow& row, bool verified) {
  static const Regex phone(QStringLiteral("\\biphone\\b|\\bgalaxy\\b|\\bpixel\\b|\\boneplus\\b|\\bphone\\b"),
                           u"i");
  static const Regex laptop(
      QStringLiteral(
          "\\b(?:laptop|notebook|macbook|zenbook|vivobook|ideapad|thinkpad|loq|victus|envy|pavilion)\\b"),
      u"i");
  Variant variant{.phone = phone.test(row.product), .laptop = laptop.test(row.product)};
  std::optional<QString> sku = shoppingText(shopping, "sku");
  if (!sku) sku = shoppingText(shopping, "model");
  const std::optional<QString> processor = shoppingText(shopping, "processor");
  const std::optional<QString> ram = shoppingText(shopping, "ram");
  // A phone needs colour and storage. A laptop needs either a SKU or model, or else processor, RAM
  // and storage together. Other products need only a verified identity. A phone with a colour but
  // no storage is therefore incomplete, while a laptop with just a SKU is complete.
  variant.complete = verified && !(variant.phone && (!row.color || !row.storage)) &&
                     !(variant.laptop && !sku && (!processor || !ram || !row.storage));
  if (variant.complete) {
    // Each part keeps its place even when empty, so "Phone 9", "Black", "128 GB" alone give
    // "phone9|black|128gb|||||". A detail given by only one of two sellers makes their keys
    // differ.
    const QStringList parts{keyPart(row.product), keyPart(row.color),
                            keyPart(row.storage), keyPart(row.size),
                            keyPart(sku),         keyPart(processor),
                            keyPart(ram),         keyPart(shoppingText(shopping, "condition"))};
    variant.key = parts.join(QLatin1Char('|'));
  }
  return variant;
}

}  // namespace

// Tests for both meanings and decides only when exactly one is found. "Sold out online, in stock
// in store" matches both and "ask the seller" matches neither, so both stay unknown.
ShoppingStockStatus BrowserProductivityTools::shoppingStockStatus(const std::optional<QString>& availability,
                                                                  bool conflict) {
  static const Regex outOfStock(
      QStringLiteral(
          "\\b(?:out[ -]?of[ -]?stock|not in stock|sold[ -]?out|unavailable|not available|pre[ -]?order|"
          "back[ -]?order|coming soon)\\b"),
      u"i");
  static const Regex notInStock(QStringLiteral("\\bnot in stock\\b"), u"gi");
  static const Regex inStock(
      QStringLiteral("\\b(?:in[ -]?stock|available now|available for (?:delivery|purchase))\\b"), u"i");
  if (!availability || conflict) return ShoppingStockStatus::unknown;
  const bool out = outOfStock.test(*availability);
  // "Not in stock" contains "in stock" and would match both patterns, so it is cut out before the
  // positive test.
  const bool in = inStock.test(notInStock.replace(*availability, QString()));
  if (out == in) return ShoppingStockStatus::unknown;
  return out ? ShoppingStockStatus::outOfStock : ShoppingStockStatus::inStock;
}

ShoppingRow BrowserProductivityTools::shoppingRowOf(const ObservedProductivityPage& page) {
  const Json& shopping = page.shopping;
  const std::optional<QString> product = shoppingText(shopping, "product");
  // The data must also name this page as its source, so details recorded for another address are
  // not credited to it. A missing source compares unequal.
  const bool verified = shoppingFlag(shopping, "productIdentityObserved") && product &&
                        shoppingText(shopping, "sourceUrl") == page.url;
  const bool priceConflict = shoppingFlag(shopping, "priceConflict");

  ShoppingRow row;
  row.product = product.value_or(QStringLiteral("Exact product not verified"));
  row.site = siteOf(page);
  row.sourceUrl = page.url;
  row.color = shoppingText(shopping, "color");
  row.storage = shoppingText(shopping, "storage");
  row.size = shoppingText(shopping, "size");
  row.bankOffer = shoppingText(shopping, "bankOffer");
  row.exchangeOffer = shoppingText(shopping, "exchangeOffer");

  std::optional<Money> money;
  const std::optional<QString> ordinaryPrice = shoppingText(shopping, "ordinaryPrice");
  // The price text is kept as evidence even if no amount can be parsed from it. Without a verified
  // identity or with conflicting prices it is not read at all, and money stays empty.
  if (verified && ordinaryPrice && !priceConflict) {
    row.priceEvidence = *ordinaryPrice;
    money =
        parseMoney(*ordinaryPrice, metadata(page, {"product:price:currency", "priceCurrency", "currency"}));
  }

  row.availability = shoppingText(shopping, "availability");
  const ShoppingStockStatus status =
      shoppingStockStatus(row.availability, shoppingFlag(shopping, "availabilityConflict"));
  // Must follow the assignments above, since it reads colour, storage and size from the row.
  const Variant variant = variantOf(shopping, row, verified);
  row.variantKey = variant.key;

  if (!verified) {
    row.notes.append(
        QStringLiteral("A single visible product identity was not verified. Page-wide prices and "
                       "metadata are not assigned to this row."));
  }
  if (priceConflict)
    row.notes.append(QStringLiteral("Multiple product prices were observed; no price was chosen."));
  if (!money) {
    row.notes.append(QStringLiteral("An ordinary price for this exact product was not verified."));
  } else {
    row.notes.append(money->notes);
  }
  if (!variant.complete) {
    row.notes.append(variant.laptop
                         ? QStringLiteral("An exact laptop SKU or processor/RAM/storage configuration was "
                                          "not observed; no ranking.")
                         : QStringLiteral("The exact colour/storage variant is incomplete; no ranking."));
  }
  if (!row.availability) row.notes.append(QStringLiteral("Availability was not observed."));
  if (status == ShoppingStockStatus::outOfStock) {
    row.notes.append(QStringLiteral(
        "This offer is unavailable and is excluded from available recommendations. Look for the same exact "
        "variant at another seller or an available alternative within budget. Offer a restock reminder only "
        "with user opt-in."));
  } else if (row.availability && status == ShoppingStockStatus::unknown) {
    row.notes.append(QStringLiteral(
        "The stock signal is conflicting or does not confirm current availability; no in-stock claim."));
  }
  if (!shoppingText(shopping, "shipping")) {
    row.notes.append(QStringLiteral("Shipping charges and delivery terms were not observed."));
  }
  if (page.textTruncated || page.text.size() > kMaxPageText)
    row.notes.append(QStringLiteral("Page text was truncated."));

  // The price is shown even when the row cannot be ranked.
  if (money) {
    row.price = money->amount;
    row.currency = money->currency;
  }
  // A complete variant implies a verified identity, so that is not tested again. Any note from
  // parsing the price rules the row out. A rankable row thus has a price, a currency and a variant
  // key, which compareShopping relies on.
  row.rankable = money && money->currency && money->notes.isEmpty() && !priceConflict && variant.complete &&
                 status == ShoppingStockStatus::inStock;
  // The notes above use the status as read, but an unverified row must not be counted as an
  // unavailable offer of a known product.
  row.stockStatus = verified ? status : ShoppingStockStatus::unknown;
  return row;
}

ShoppingComparison BrowserProductivityTools::compareShopping(const QList<ObservedProductivityPage>& pages) {
  checkPages(pages);
  ShoppingComparison comparison;
  for (const ObservedProductivityPage& page : pages) comparison.rows.append(shoppingRowOf(page));

  comparison.notes = {
      QStringLiteral(
          "Each row keeps one visible product and its selected variant with its own source. Bank/card "
          "and exchange offers are conditional and never used as the ordinary price. Missing prices, "
          "variants and stock stay unverified."),
      QStringLiteral(
          "Only matching observed variants with a known currency, ordinary price and in-stock evidence "
          "can be ranked. Shipping, taxes and checkout totals are separate.")};

  QList<ShoppingRow> ranked;
  std::copy_if(comparison.rows.begin(), comparison.rows.end(), std::back_inserter(ranked),
               [](const ShoppingRow& row) { return row.rankable; });
  // With a single page there was nothing to compare, so the note is added only from two rows on.
  if (ranked.size() < 2) {
    if (comparison.rows.size() >= 2) {
      comparison.notes.append(QStringLiteral(
          "Fewer than two verified matching in-stock offers are available; no lowest-price ranking."));
    }
  } else {
    // Comparing with the first row is enough to show that all are equal. One rankable row with
    // another variant or currency stops the ranking for all of them.
    const bool matching = std::all_of(ranked.begin(), ranked.end(), [&](const ShoppingRow& row) {
      return row.currency == ranked.front().currency && row.variantKey == ranked.front().variantKey;
    });
    if (matching) {
      // Rankable rows have a price, so the dereference is valid. Equal prices keep their page
      // order.
      std::stable_sort(ranked.begin(), ranked.end(),
                       [](const ShoppingRow& a, const ShoppingRow& b) { return *a.price < *b.price; });
      // After sorting, a tie for the lowest price shows in the first two rows: 499, 499, 520 is
      // tied and names no source, while 499, 520, 520 names the first.
      if (*ranked[0].price == *ranked[1].price) {
        comparison.notes.append(QStringLiteral("The lowest observed item price is tied."));
      } else {
        comparison.lowestPriceSource = ranked.front().sourceUrl;
      }
    } else {
      comparison.notes.append(
          QStringLiteral("Different or unverified product variants, stock, ordinary prices or currencies "
                         "prevent a price ranking."));
    }
  }

  // Counts over all rows, because unavailable offers are not rankable and never reach the ranked
  // list.
  const auto unavailable = std::count_if(
      comparison.rows.begin(), comparison.rows.end(),
      [](const ShoppingRow& row) { return row.stockStatus == ShoppingStockStatus::outOfStock; });
  if (unavailable > 0) {
    comparison.notes.append(
        QString::number(unavailable) + QStringLiteral(" unavailable offer") +
        (unavailable == 1 ? QString() : QStringLiteral("s")) +
        QStringLiteral(" excluded. Do not count these toward a requested list of available "
                       "recommendations; research and label suitable available alternatives."));
  }
  return comparison;
}

}  // namespace varnel::services
