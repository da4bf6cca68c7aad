// The productivity tools run on the UI thread, so each export of the largest input they accept (20
// pages of 32,000 characters) and the safety check of a busy page (100 script URLs, 20 forms) has to
// stay under 20 ms.

#include "bench_goal.h"
#include "foundation/json.h"
#include "varnel/services/browser_productivity_tools.h"

#include <benchmark/benchmark.h>

namespace {

using varnel::services::BrowserProductivityTools;
using varnel::services::ObservedFormSignal;
using varnel::services::ObservedProductivityPage;

constexpr int kPages = 20;
constexpr qsizetype kPageText = 32000;

// A long order page: item lines with prices and markup-like text, delivery lines, labelled details,
// and a subtotal, an item count and a total in every ten lines.
QString receiptText(int page) {
  // Both places of %1 take the page number, so page 3 is sold by "Market *3*". The asterisks would
  // be emphasis in Markdown.
  QString text =
      QStringLiteral("Order number: ORD-%1\nOrder date: 2024-03-05\nSold by: Market *%1*\n").arg(page);
  int line = 0;
  while (text.size() < kPageText) {
    const QString n = QString::number(line);
    switch (line % 10) {
      case 0:
        text += QStringLiteral("Subtotal: USD 1,234.56\n");
        break;
      case 1:
        text += QStringLiteral("Total items: ") + n + QLatin1Char('\n');
        break;
      case 2:
        text += QStringLiteral("Grand total: $") + n + QStringLiteral(".00\n");
        break;
      case 3:
        text += QStringLiteral("Delivery by Tuesday | Returns within 30 days & free pickup\n");
        break;
      default:
        // The angle and square brackets have a meaning in HTML and Markdown, and the rupee sign
        // takes three bytes in UTF-8.
        text += QStringLiteral("Item ") + n + QStringLiteral(" <Widget> [blue] x2  \u20b91,234.50\n");
        break;
    }
    ++line;
  }
  // The loop ends with the line that reaches the limit, so the text can run over. Cutting it gives
  // exactly kPageText characters, even if the last line is broken off.
  return text.left(kPageText);
}

QList<ObservedProductivityPage> pages() {
  QList<ObservedProductivityPage> made;
  for (int i = 0; i < kPages; ++i) {
    ObservedProductivityPage page;
    page.url = QStringLiteral("https://shop%1.example.com/p/%1").arg(i);
    page.title = QStringLiteral("Order %1 | Shop").arg(i);
    page.text = receiptText(i);
    page.metadata = {{QStringLiteral("og:site_name"), QStringLiteral("Shop %1").arg(i)},
                     {QStringLiteral("priceCurrency"), QStringLiteral("INR")}};
    page.shopping = foundation::parseJson(
        QStringLiteral(
            R"({"productIdentityObserved":true,"product":"Pixel 8","sourceUrl":"%1","color":"Obsidian",)"
            R"("storage":"128 GB","ordinaryPrice":"\u20b97%2,999","availability":"In stock",)"
            R"("shipping":"Free delivery","bankOffer":"10% off with cards"})")
            .arg(page.url)
            .arg(i % 10));
    made.append(page);
  }
  return made;
}

ObservedProductivityPage busyPage() {
  ObservedProductivityPage page;
  page.url = QStringLiteral("https://www.shop.example.com/checkout?step=2");
  for (int i = 0; i < 100; ++i) {
    // Gives 25 scripts of each kind: a path on the page's own host, another host over https,
    // another host over plain http, and an address without a scheme, which takes the page's.
    switch (i % 4) {
      case 0:
        page.scriptUrls.append(QStringLiteral("/static/app.%1.js").arg(i));
        break;
      case 1:
        // These 25 scripts fall on nine hosts, cdn0 to cdn8, so some addresses come up more than
        // once.
        page.scriptUrls.append(QStringLiteral("https://cdn%1.example.net/lib.js").arg(i % 9));
        break;
      case 2:
        page.scriptUrls.append(QStringLiteral("http://ads.example.org/t.js?id=%1").arg(i));
        break;
      default:
        page.scriptUrls.append(QStringLiteral("//static.example.com/chunk-%1.js").arg(i));
        break;
    }
  }
  for (int i = 0; i < 20; ++i) {
    // Even forms post to the page's own host, odd ones to another. By i % 3, seven have a password
    // field, seven a payment field and six neither, and every pairing of target and field kind
    // occurs within six forms.
    page.forms.append(ObservedFormSignal{
        .actionUrl = i % 2 ? QStringLiteral("https://pay.example.com/charge") : QStringLiteral("/session"),
        .hasPasswordField = i % 3 == 0,
        .hasPaymentField = i % 3 == 1});
  }
  return page;
}

void BM_ReceiptExpensesToCsv(benchmark::State& state) {
  // The pages are made once, ahead of the lambda, so building them is not part of the work handed
  // to runAgainstGoal.
  const QList<ObservedProductivityPage> input = pages();
  bench::runAgainstGoal(state, {20}, [&] {
    benchmark::DoNotOptimize(BrowserProductivityTools::receiptExpenses(input).toCsv());
  });
}

void BM_ShoppingComparisonToMarkdown(benchmark::State& state) {
  const QList<ObservedProductivityPage> input = pages();
  // The goal covers both steps, comparing the pages and writing the table out as text.
  bench::runAgainstGoal(state, {20}, [&] {
    benchmark::DoNotOptimize(BrowserProductivityTools::compareShopping(input).toMarkdown());
  });
}

void BM_ResearchMarkdown(benchmark::State& state) {
  const QList<ObservedProductivityPage> input = pages();
  bench::runAgainstGoal(state, {20}, [&] {
    benchmark::DoNotOptimize(BrowserProductivityTools::researchMarkdown(input, QStringLiteral("Orders")));
  });
}

void BM_PageSafetyReport(benchmark::State& state) {
  const ObservedProductivityPage page = busyPage();
  // DoNotOptimize keeps the compiler from dropping a report that nothing reads.
  bench::runAgainstGoal(state, {20}, [&] {
    benchmark::DoNotOptimize(BrowserProductivityTools::inspectPage(page).toMarkdown());
  });
}

// The unit only sets how the times are printed.
BENCHMARK(BM_ReceiptExpensesToCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShoppingComparisonToMarkdown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResearchMarkdown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageSafetyReport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
