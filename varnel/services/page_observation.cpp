/*
 * Reduces a page's HTML to its text, price, currency and availability. fromHtml seeds a
 * StructuredData with what the meta tags say, then passes the JSON-LD blocks through the same
 * object, which keeps the first value found and, beside it, the set of distinct values. After the
 * last block, those sets and the product count decide which values are reported and which are
 * dropped as ambiguous. Meta tags have to be read first, because a later source fills only a field
 * that is still empty.
 */
#include "varnel/services/page_observation.h"

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/regex.h"
#include "varnel/services/html_scanner.h"

#include <QSet>

#include <cmath>

namespace varnel::services {

namespace {

using foundation::Json;

// The values the page's meta tags give, by lower-cased key; the first tag of a key wins.
QHash<QString, std::optional<QString>> metaValues(const QString& html) {
  QHash<QString, std::optional<QString>> values;
  html_scanner::forEachMeta(html, [&](QStringView tag) {
    const QHash<QString, QString> attributes = html_scanner::attributes(tag);
    QString key;
    // The first of these attributes that is present names the tag, so property outranks name when
    // a tag carries both.
    for (const char* name : {"property", "name", "itemprop"}) {
      const auto found = attributes.constFind(QString::fromLatin1(name));
      if (found != attributes.constEnd()) {
        key = found->toLower();
        break;
      }
    }
    if (key.isNull() || values.contains(key)) return;
    const auto content = attributes.constFind(QStringLiteral("content"));
    // A tag without content is stored as an empty optional, so it still keeps later tags of its
    // key out.
    values.insert(key, content == attributes.constEnd() ? std::nullopt : std::optional(*content));
  });
  return values;
}

// A key that is present ends the search even if its tag had no content. Keys are lower-cased to
// match how metaValues stores them: "priceCurrency" is looked up as "pricecurrency".
std::optional<QString> firstMeta(const QHash<QString, std::optional<QString>>& values,
                                 std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto found = values.constFind(QString::fromLatin1(key).toLower());
    if (found != values.constEnd()) return *found;
  }
  return std::nullopt;
}

// A JSON value's text: strings as they are, anything else as its JSON.
QString textOf(const Json& value) {
  return value.is_string() ? foundation::toQString(value) : foundation::dumpJson(value);
}

// The optionals hold the first value seen, which is the one reported; the sets exist to show
// whether sources disagree.
struct StructuredData {
  std::optional<double> price;
  std::optional<QString> currency;
  std::optional<bool> availability;
  QSet<double> prices;
  QSet<QString> currencies;
  QSet<bool> availabilities;
  int products = 0;

  // Upper-casing makes "usd" and "USD" one currency in the set, while the reported currency keeps
  // its case.
  void addCurrency(const QString& currency) {
    if (!currency.isEmpty()) currencies.insert(currency.toUpper());
  }

  void inspect(const Json& value) {
    if (value.is_array()) {
      for (const Json& element : value) inspect(element);
      return;
    }
    if (!value.is_object()) return;
    const auto typeEntry = value.find("@type");
    // "@type" may be a list; its JSON text, such as ["Product","Thing"], still contains the word
    // searched for below.
    const QString type = typeEntry == value.end() ? QString() : textOf(*typeEntry).toLower();
    if (type.contains(u"product")) ++products;
    if (type.contains(u"offer") || type.contains(u"product")) readOffer(value);
    // Only these two members are followed, so an offer nested under another name is not read.
    if (const auto offers = value.find("offers"); offers != value.end()) inspect(*offers);
    if (const auto graph = value.find("@graph"); graph != value.end()) inspect(*graph);
  }

  void readOffer(const Json& offer) {
    if (const auto entry = offer.find("price"); entry != offer.end()) {
      if (const auto found = PageObservation::parsePrice(textOf(*entry))) {
        prices.insert(*found);
        if (!price) price = found;
      }
    }
    if (const auto entry = offer.find("priceCurrency"); entry != offer.end()) {
      const QString found = textOf(*entry);
      addCurrency(found);
      if (!currency) currency = found;
    }
    if (const auto entry = offer.find("availability"); entry != offer.end()) {
      if (const auto found = PageObservation::parseAvailability(textOf(*entry))) {
        availabilities.insert(*found);
        if (!availability) availability = found;
      }
    }
  }
};

}  // namespace

PageObservation PageObservation::fromHtml(const QString& html) {
  const auto meta = metaValues(html);
  StructuredData data;
  if (const auto text = firstMeta(meta, {"product:price:amount", "og:price:amount", "price"})) {
    data.price = parsePrice(*text);
  }
  data.availability = parseAvailability(firstMeta(meta, {"product:availability", "availability"}));
  data.currency = firstMeta(meta, {"product:price:currency", "priceCurrency"});
  if (data.price) data.prices.insert(*data.price);
  if (data.currency) data.addCurrency(*data.currency);
  if (data.availability) data.availabilities.insert(*data.availability);

  html_scanner::forEachJsonLd(html, [&](QStringView content) {
    try {
      data.inspect(foundation::parseJson(content.toString()));
    } catch (const foundation::FormatError&) {
      // A block that does not decode tells nothing.
    }
  });

  PageObservation observation;
  observation.text = normalizeText(html_scanner::text(html));
  observation.price = data.price;
  observation.priceCurrency = data.currency;
  observation.availability = data.availability;
  // Products are counted per object, not per distinct product, so two product objects clear
  // everything but the text.
  if (data.products > 1 || data.availabilities.size() > 1) observation.availability.reset();
  // Price and currency stand or fall together: a meta price of 19.99 beside an offer of 24.99
  // makes two prices, and both fields are cleared.
  if (data.products > 1 || data.prices.size() > 1 || data.currencies.size() > 1) {
    observation.price.reset();
    observation.priceCurrency.reset();
  }
  return observation;
}

std::optional<double> PageObservation::parsePrice(const QString& text) {
  static const foundation::Regex number(QStringLiteral(R"(\d[\d,.]*(?:\s\d{3})*(?:[.,]\d{1,2})?)"));
  const auto match = number.match(text);
  if (!match) return std::nullopt;
  QString digits = match->captured();
  digits.remove(QLatin1Char(' '));
  const qsizetype comma = digits.lastIndexOf(QLatin1Char(','));
  const qsizetype point = digits.lastIndexOf(QLatin1Char('.'));
  // The last comma is a decimal comma only when no point follows it and at most two digits do.
  // "1,00,000" has three digits after it and becomes 100000; "1.299,95" has two, so its point goes
  // and the comma becomes the decimal point.
  if (comma < 0 || point > comma || digits.size() - comma - 1 > 2) {
    digits.remove(QLatin1Char(','));
  } else {
    digits.remove(QLatin1Char('.'));
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
  }
  bool ok = false;
  const double value = digits.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

std::optional<bool> PageObservation::parseAvailability(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  QString compact;
  for (const QChar c : text->toLower()) {
    if (!c.isSpace() && c != u'_' && c != u'-') compact.append(c);
  }
  // The negative phrases must be tried first, since "notinstock" also contains "instock".
  for (const char* out :
       {"outofstock", "notinstock", "notavailable", "soldout", "unavailable", "discontinued"}) {
    if (compact.contains(QLatin1String(out))) return false;
  }
  if (compact == u"false") return false;
  // A bare "available" has to be the whole value or follow a slash, so "Available from May" says
  // nothing.
  if (compact.contains(u"instock") || compact == u"available" || compact.endsWith(u"/available") ||
      compact == u"true") {
    return true;
  }
  return std::nullopt;
}

QString PageObservation::normalizeText(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool space = false;
  for (const QChar c : text) {
    if (c.isSpace() || c == QChar(0xFEFF)) {
      space = true;
      continue;
    }
    // A run of whitespace is written as one space only when another character follows, which drops
    // leading and trailing blanks: "  a \n b " becomes "a b".
    if (space && !out.isEmpty()) out.append(QLatin1Char(' '));
    space = false;
    out.append(c);
  }
  return out;
}

}  // namespace varnel::services
