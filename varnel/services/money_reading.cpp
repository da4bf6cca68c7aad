/*
 * Turns a short piece of page text into a signed amount and, where the evidence agrees, a
 * currency. The currency is settled first, from codes in the text, the page's metadata and
 * symbols; a conflict leaves it empty and adds a note but does not stop the reading. The number is
 * then isolated, freed of grouping and converted, and failure at any of these steps returns
 * nothing, along with the notes gathered so far. Patterns and codes are built once and shared by
 * later calls.
 */
#include "varnel/services/money_reading.h"

#include "foundation/regex.h"

#include <QSet>

#include <algorithm>
#include <charconv>
#include <system_error>

#include <cmath>

namespace varnel::services::productivity {

namespace {

using foundation::Regex;

// Filters the three-letter words found in the text, so that "TAX" or "THE" is not taken for a
// currency.
const QSet<QString>& knownCodes() {
  static const QSet<QString> codes{
      QStringLiteral("USD"), QStringLiteral("CAD"), QStringLiteral("AUD"), QStringLiteral("NZD"),
      QStringLiteral("SGD"), QStringLiteral("HKD"), QStringLiteral("INR"), QStringLiteral("EUR"),
      QStringLiteral("GBP"), QStringLiteral("JPY"), QStringLiteral("CNY"), QStringLiteral("CHF"),
      QStringLiteral("AED"), QStringLiteral("SAR"), QStringLiteral("ZAR"), QStringLiteral("BRL"),
      QStringLiteral("MXN"), QStringLiteral("KRW"), QStringLiteral("SEK"), QStringLiteral("NOK"),
      QStringLiteral("DKK"), QStringLiteral("PLN"), QStringLiteral("THB"), QStringLiteral("IDR"),
      QStringLiteral("MYR"), QStringLiteral("PHP"), QStringLiteral("TRY"), QStringLiteral("RUB"),
      QStringLiteral("ILS"), QStringLiteral("VND"), QStringLiteral("TWD"), QStringLiteral("BDT"),
      QStringLiteral("PKR")};
  return codes;
}

struct Patterns {
  Regex code{QStringLiteral("\\b[A-Z]{3}\\b")};
  // In the dollar patterns no letter may stand before the prefix. That keeps "CA$5" from also
  // matching "A$" and being reported as both Canadian and Australian.
  Regex usDollar{QStringLiteral("(?:^|[^A-Za-z])US\\$"), u"i"};
  Regex canadianDollar{QStringLiteral("(?:^|[^A-Za-z])(?:CA\\$|C\\$)"), u"i"};
  Regex australianDollar{QStringLiteral("(?:^|[^A-Za-z])(?:AU\\$|A\\$)"), u"i"};
  // Takes a whole run of digits and separators, inner blanks included, so "1 234,50" is one match
  // and not two. Digits touching a letter, as in "A4", are no match.
  Regex number{QStringLiteral("(?<![A-Za-z0-9])[-+]?\\d+(?:[.,\\u00a0\\u202f ]\\d+)*(?![A-Za-z0-9])")};
  Regex spaceGrouped{QStringLiteral("^[-+]?\\d{1,3}(?:[ \\u00a0\\u202f]\\d{3})+(?:[.,]\\d+)?$")};
  Regex dotGrouped{QStringLiteral("^[-+]?\\d{1,3}(?:\\.\\d{3})+$")};
  Regex commaGrouped{QStringLiteral("^[-+]?\\d{1,3}(?:,\\d{3})+$")};
  // Indian grouping: three digits at the end and pairs before them, as in "12,34,567".
  Regex lakhGrouped{QStringLiteral("^[-+]?\\d{1,2}(?:,\\d{2})*,\\d{3}$")};
};

const Patterns& patterns() {
  static const Patterns compiled;
  return compiled;
}

// Keeps the lists free of duplicates, because the caller reads a size above one as a conflict.
void addOnce(QStringList& set, const QString& value) {
  if (!set.contains(value)) set.append(value);
}

QStringList symbolCurrencies(const QString& text) {
  const Patterns& p = patterns();
  QStringList symbols;
  if (text.contains(u'₹')) addOnce(symbols, QStringLiteral("INR"));
  if (text.contains(u'€')) addOnce(symbols, QStringLiteral("EUR"));
  if (text.contains(u'£')) addOnce(symbols, QStringLiteral("GBP"));
  // The dollar prefixes all end in "$": most amounts have none, and skip the three searches.
  if (!text.contains(u'$')) return symbols;
  if (p.usDollar.test(text)) addOnce(symbols, QStringLiteral("USD"));
  if (p.canadianDollar.test(text)) addOnce(symbols, QStringLiteral("CAD"));
  if (p.australianDollar.test(text)) addOnce(symbols, QStringLiteral("AUD"));
  return symbols;
}

bool isCommaGrouped(const QString& number) {
  return patterns().commaGrouped.test(number) || patterns().lakhGrouped.test(number);
}

// The number as plain decimal text ("-1234.56"), or nothing when its separators are not readable.
std::optional<QString> plainDecimal(QString number, QStringList& notes) {
  const Patterns& p = patterns();
  const qsizetype lastDot = number.lastIndexOf(u'.');
  const qsizetype lastComma = number.lastIndexOf(u',');
  if (lastDot < 0 && lastComma < 0) return number;
  if (lastComma < 0) {
    // A number has at most one decimal point, so several dots can only be grouping: "1.234.567"
    // becomes "1234567", while "1.23.4" is rejected.
    if (number.count(u'.') > 1) {
      if (!p.dotGrouped.test(number)) return std::nullopt;
      notes.append(
          QStringLiteral("Amount punctuation was interpreted as thousands grouping; verify the amount."));
      return number.remove(u'.');
    }
    // "1.234" could be a grouped thousand or a decimal; it is kept as 1.234 and the doubt goes
    // into the notes.
    if (number.size() - lastDot - 1 == 3) {
      notes.append(
          QStringLiteral("Three digits after the decimal separator make the amount format uncertain."));
    }
    return number;
  }
  if (lastDot < 0) {
    // A single comma with two digits after it is a decimal comma: "12,50" becomes "12.50". Any
    // other number with only commas must be grouped properly, so "1,234" becomes "1234" and "12,5"
    // is rejected.
    if (number.count(u',') == 1 && number.size() - lastComma - 1 == 2) return number.replace(u',', u'.');
    if (!isCommaGrouped(number)) return std::nullopt;
    return number.remove(u',');
  }
  // With both separators present, the later one is the decimal mark and the part before it must be
  // well grouped. "1,234.56" passes here because "1,234" is valid grouping.
  if (lastComma < lastDot) {
    if (!isCommaGrouped(number.left(lastDot))) return std::nullopt;
    return number.remove(u',');
  }
  if (!p.dotGrouped.test(number.left(lastComma))) return std::nullopt;
  // The dots must go before the comma turns into one, or the new decimal point would be removed
  // too: "1.234,56" becomes "1234,56" and then "1234.56".
  return number.remove(u'.').replace(u',', u'.');
}

// The value of plain decimal text made of ASCII digits, a sign and a dot. std::from_chars reads it
// exactly as a locale-free parse would, without QString's locale machinery.
std::optional<double> decimalValue(const QString& decimal) {
  QByteArray ascii = decimal.toLatin1();
  // std::from_chars accepts a leading minus but not a plus.
  if (ascii.startsWith('+')) ascii.remove(0, 1);
  double value = 0.0;
  const char* end = ascii.constData() + ascii.size();
  const auto [stop, error] = std::from_chars(ascii.constData(), end, value);
  // Stopping before the end means that some character was not part of the number; a partial value
  // is not accepted.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Money> parseMoney(const QString& text, const std::optional<QString>& pageCurrency) {
  const Patterns& p = patterns();
  QStringList notes;

  QStringList codes;
  // Upper-casing first lets "usd" count as a code too.
  for (const auto& match : p.code.matchAll(text.toUpper())) {
    if (knownCodes().contains(match.captured())) addOnce(codes, match.captured());
  }
  const std::optional<QString> pageCode =
      pageCurrency ? std::optional(pageCurrency->trimmed().toUpper()) : std::nullopt;
  // The page's code joins those from the text: an equal one changes nothing, a different one makes
  // two codes and leaves the currency open.
  if (pageCode && knownCodes().contains(*pageCode)) addOnce(codes, *pageCode);

  std::optional<QString> currency;
  if (codes.size() == 1) currency = codes.front();
  if (codes.size() > 1) notes.append(QStringLiteral("Conflicting currency codes were observed."));

  const QStringList symbols = symbolCurrencies(text);
  // A symbol decides only when there is no code; otherwise it can merely confirm or contradict.
  // "US$5" on a page marked CAD has one code and one symbol that differ, so the currency is
  // cleared below.
  if (symbols.size() == 1 && codes.isEmpty()) currency = symbols.front();
  const bool symbolDiffers =
      currency &&
      std::any_of(symbols.begin(), symbols.end(), [&](const QString& symbol) { return symbol != *currency; });
  if (symbols.size() > 1 || symbolDiffers) {
    currency.reset();
    notes.append(QStringLiteral("Currency code and symbol conflict; verify the currency."));
  }
  // Also reached after a conflict, so one reading can carry both notes. A bare "$" or "¥" is
  // shared by several currencies and never sets one.
  if (!currency) {
    notes.append(
        text.contains(u'$') || text.contains(u'¥')
            ? QStringLiteral("The currency symbol is ambiguous; a currency code was not established.")
            : QStringLiteral("Currency was not established from the observed total."));
  }

  const auto numbers = p.number.matchAll(text);
  // With two numbers, as in "2 x 9.99", nothing tells which one is the amount.
  if (numbers.size() != 1) return std::nullopt;
  QString number = numbers.front().captured();
  const auto isGroupSpace = [](QChar c) { return c == u' ' || c == u'\u00a0' || c == u'\u202f'; };
  if (std::any_of(number.begin(), number.end(), isGroupSpace)) {
    // Blanks must separate groups of three: "1 234,50" passes and goes on as "1234,50", while "12
    // 50" is rejected.
    if (!p.spaceGrouped.test(number)) return std::nullopt;
    number.removeIf([&](QChar c) { return c.isSpace() || isGroupSpace(c); });
  }

  const std::optional<QString> decimal = plainDecimal(number, notes);
  if (!decimal) return std::nullopt;
  std::optional<double> parsed = decimalValue(*decimal);
  if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
  double amount = *parsed;

  const QString trimmed = text.trimmed();
  // Parentheses are the accounting notation for a negative: "(12.50)" gives -12.5. Taking the
  // absolute value first keeps "(-12.50)" negative as well.
  if (trimmed.startsWith(u'(') && trimmed.endsWith(u')')) amount = -std::fabs(amount);
  if (pageCode && !knownCodes().contains(*pageCode)) {
    notes.append(QStringLiteral("The page currency metadata was not recognized."));
  }
  return Money{.amount = amount, .currency = currency, .notes = notes};
}

}  // namespace varnel::services::productivity
