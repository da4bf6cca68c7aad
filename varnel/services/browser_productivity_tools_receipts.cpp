#include "varnel/services/browser_productivity_tools.h"
#include "varnel/services/money_reading.h"
#include "varnel/services/productivity_text.h"
#include "varnel/services/receipt_reading.h"

namespace varnel::services {

namespace {

using namespace productivity;

struct ReceiptLabels {
  QList<LabelPattern> merchant = labelPatterns({"merchant", "sold by", "seller", "store", "business"});
  QList<LabelPattern> date =
      labelPatterns({"invoice date", "receipt date", "order date", "transaction date", "date"});
  QList<LabelPattern> reference = labelPatterns(
      {"invoice number", "invoice no", "receipt number", "receipt no", "order number", "order id"});
};

const ReceiptLabels& receiptLabels() {
  static const ReceiptLabels labels;
  return labels;
}

void appendLabels(QList<ReceiptLabel>& labels, const QList<LabelPattern>& patterns, LabelKind kind) {
  for (const LabelPattern& pattern : patterns) labels.append({pattern.label, kind});
}

// Every label a receipt is read by. Labels of values the expense does not take end the value before them
// too, and keep the label they end with from being read: a subtotal is no total, a due date no receipt
// date.
const QList<ReceiptLabel>& everyLabel() {
  static const QList<ReceiptLabel> all = [] {
    QList<ReceiptLabel> labels = totalLabels();
    const ReceiptLabels& receipt = receiptLabels();
    appendLabels(labels, receipt.merchant, LabelKind::name);
    appendLabels(labels, receipt.date, LabelKind::date);
    appendLabels(labels, receipt.reference, LabelKind::reference);
    labels.append({QStringLiteral("sub total"), LabelKind::amount, false});
    for (const char* other : {"due date", "ship date", "delivery date"}) {
      labels.append({QString::fromUtf8(other), LabelKind::date, false});
    }
    return labels;
  }();
  return all;
}

// A labelled value that holds what is not clearly a label does not show where it ends: it is left out.
std::optional<QString> clearValue(const QStringList& parts, const QList<LabelPattern>& labels) {
  std::optional<QString> value = labelValue(parts, labels);
  if (value && holdsUnclearLabel(*value, everyLabel())) return std::nullopt;
  return value;
}

QString merchantOf(const ObservedProductivityPage& page, const QStringList& lines, QStringList& notes) {
  if (const auto merchant = metadata(page, {"merchant", "seller", "store"})) return *merchant;
  if (const auto labelled = clearValue(lines, receiptLabels().merchant)) {
    if (!holdsAmount(*labelled)) return *labelled;
    notes.append(
        QStringLiteral(
            "The merchant in \"%1\" cannot be told from the items after it and was not read; verify it.")
            .arg(*labelled));
  }
  const QString title = page.title.trimmed();
  if (title.isEmpty()) {
    notes.append(QStringLiteral("Merchant was not observed."));
    return QStringLiteral("Unknown");
  }
  notes.append(QStringLiteral("Merchant is based on the page title; verify it."));
  return title;
}

// The total when the most specific total label gives one consistent amount; the evidence line is kept
// even when the readings conflict, so the user can find them.
std::optional<Money> totalOf(const ObservedProductivityPage& page, const QStringList& lines,
                             QString& evidence, QStringList& notes) {
  const QList<LabelledAmount> candidates = totalCandidates(lines);
  if (candidates.isEmpty()) return std::nullopt;
  int highest = 0;
  for (const LabelledAmount& candidate : candidates) highest = std::max(highest, candidate.weight);
  const std::optional<QString> pageCurrency = metadata(page, {"currency", "priceCurrency"});
  std::optional<Money> first;
  for (const LabelledAmount& candidate : candidates) {
    if (candidate.weight != highest) continue;
    std::optional<Money> money = parseMoney(candidate.amountText, pageCurrency);
    if (!money) continue;
    if (!first) {
      evidence = candidate.line;
      first = std::move(money);
    } else if (money->amount != first->amount || money->currency != first->currency) {
      // One disagreeing reading decides it; the rest cannot change the outcome.
      notes.append(QStringLiteral("Multiple conflicting totals were observed; amount needs review."));
      return std::nullopt;
    }
  }
  return first;
}

ExpenseRow expenseOf(const ObservedProductivityPage& page) {
  const ReceiptText text = receiptText(lines(boundedText(page.text)), everyLabel());
  const QStringList& pageLines = text.parts;
  ExpenseRow row;
  row.merchant = merchantOf(page, pageLines, row.notes);

  if (const std::optional<Money> total = totalOf(page, pageLines, row.evidence, row.notes)) {
    row.notes.append(total->notes);
    row.amount = total->amount;
    row.currency = total->currency;
  } else {
    row.notes.append(QStringLiteral("A single clearly labelled receipt total was not observed."));
  }

  if (const auto dateText = labelValue(pageLines, receiptLabels().date)) {
    row.date = parseDate(*dateText, row.notes);
  } else {
    row.notes.append(QStringLiteral("Receipt date was not observed."));
  }
  row.reference = clearValue(pageLines, receiptLabels().reference);
  row.notes.append(text.notes);
  if (page.textTruncated || page.text.size() > kMaxPageText) {
    row.notes.append(QStringLiteral("Page text was truncated; other receipt details may be missing."));
  }
  row.sourceUrl = page.url;
  row.sourceTitle = page.title;
  return row;
}

}  // namespace

ExpenseExtraction BrowserProductivityTools::receiptExpenses(const QList<ObservedProductivityPage>& pages) {
  checkPages(pages);
  ExpenseExtraction extraction;
  for (const ObservedProductivityPage& page : pages) extraction.rows.append(expenseOf(page));
  return extraction;
}

}  // namespace varnel::services
