/*
 * Builds observed pages in memory for tests to pass to the extraction code. Each helper returns
 * its own page by value, so a test can change fields afterwards. The two receipt pages also feed a
 * comparison with a stored sheet, so editing them can break it.
 */
#pragma once

#include "foundation/json.h"
#include "print_qstring.h"
#include "varnel/services/observed_productivity_page.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace test {

using varnel::services::ObservedProductivityPage;

// Decoding as UTF-8 keeps a sign such as ₹ one character.
inline QString text(const char* utf8) { return QString::fromUtf8(utf8); }

inline ObservedProductivityPage pageWithText(const char* body, const char* title = "Receipt") {
  ObservedProductivityPage page;
  page.url = QStringLiteral("https://shop.test/orders/1");
  page.title = text(title);
  page.text = text(body);
  return page;
}

// The page's text is left unset; product data comes only from the parsed JSON.
inline ObservedProductivityPage productPage(const char* url, const char* shoppingJson) {
  ObservedProductivityPage page;
  page.url = text(url);
  page.title = QStringLiteral("Product");
  page.shopping = foundation::parseJson(text(shoppingJson));
  return page;
}

// A receipt page: a merchant in the metadata, a labelled total, a date and an order number.
inline ObservedProductivityPage groceryReceipt() {
  ObservedProductivityPage page = pageWithText(
      "Order summary\nOrder number: GR-2291\nOrder date: 2024-03-05\nSubtotal $40.00\nTax $2.50\n"
      "Grand total: $42.50\nThank you for shopping",
      "Your order | Fresh Mart");
  page.url = QStringLiteral("https://freshmart.test/orders/GR-2291");
  // Two entries could name the merchant; the scenario test expects "Fresh Mart Ltd.", the
  // "Merchant" one.
  page.metadata = {{QStringLiteral("og:site_name"), QStringLiteral("Fresh Mart")},
                   {QStringLiteral("Merchant"), QStringLiteral("Fresh Mart Ltd.")},
                   {QStringLiteral("currency"), QStringLiteral("USD")}};
  return page;
}

// A receipt page whose merchant label reads as a formula and whose date is ambiguous.
inline ObservedProductivityPage hostileReceipt() {
  // "Total" stands alone on its line, so the next line is its value: 2499 INR.
  ObservedProductivityPage page = pageWithText(
      "Invoice\nSold by: =cmd|' /C calc'!A0\nInvoice date: 03/04/2024\nInvoice no: 77\nTotal\nINR 2,499\n"
      "Note: \"gift\" <b>wrap</b>",
      "Invoice #77");
  page.url = QStringLiteral("https://bazaar.test/invoice?id=77");
  // Set by hand, since the short body is nowhere near the reading limit.
  page.textTruncated = true;
  return page;
}

}  // namespace test
