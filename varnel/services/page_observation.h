#pragma once

#include <QString>

#include <optional>

namespace varnel::services {

// What one read of a watched page found. Pages are untrusted: they are scanned in one pass with fixed
// rules, never executed, and a page that lists several products or offers gives no price rather than a
// guessed one.
struct PageObservation {
  // The readable text, whitespace-normalised.
  QString text{};
  // Finite and not negative.
  std::optional<double> price{};
  // As the page gives it, letter case kept.
  std::optional<QString> priceCurrency{};
  // True in stock, false out of stock, nothing when the page does not say.
  std::optional<bool> availability{};

  // Meta tags first, then JSON-LD product and offer data, then the text without scripts and styles.
  static PageObservation fromHtml(const QString& html);
  // The first number in the text, with "," or "." read as the decimal point when the digits say so:
  // "Rs. 1,00,000" is 100000, "€ 1.299,95" is 1299.95, "1 299,00" is 1299.
  static std::optional<double> parsePrice(const QString& text);
  // "OutOfStock", "Sold out" and the like are false, "InStock" and "available" true; anything else
  // says nothing.
  static std::optional<bool> parseAvailability(const std::optional<QString>& text);
  static QString normalizeText(const QString& text);
};

}  // namespace varnel::services
