#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::services {

enum class ShoppingStockStatus { inStock, outOfStock, unknown };

// One offer: the product and variant a page showed, its ordinary price and stock, and every doubt.
struct ShoppingRow {
  // The observed product name, or "Exact product not verified".
  QString product{};
  // The seller or site; "Unknown site" as the last resort.
  QString site{};
  // The ordinary item price; conditional offers never stand in for it.
  std::optional<double> price{};
  std::optional<QString> currency{};
  std::optional<QString> availability{};
  QString sourceUrl{};
  // The price text that was read; empty when none was.
  QString priceEvidence{};
  QStringList notes{};
  // May take part in the price ranking.
  bool rankable = false;
  ShoppingStockStatus stockStatus = ShoppingStockStatus::unknown;
  std::optional<QString> color{};
  std::optional<QString> storage{};
  std::optional<QString> size{};
  std::optional<QString> bankOffer{};
  std::optional<QString> exchangeOffer{};
  // The normalised identity of the exact variant; only for a complete variant.
  std::optional<QString> variantKey{};
};

struct ShoppingComparison {
  QList<ShoppingRow> rows{};
  QStringList notes{};
  // The source of the cheapest offer, only when a ranking was possible and not tied.
  std::optional<QString> lowestPriceSource{};

  // The table, each offer's source and notes, and the comparison notes; every page value escaped.
  QString toMarkdown() const;
};

}  // namespace varnel::services
