#pragma once

#include "varnel/services/download_organization.h"
#include "varnel/services/expense_extraction.h"
#include "varnel/services/observed_productivity_page.h"
#include "varnel/services/page_safety_explanation.h"
#include "varnel/services/shopping_comparison.h"
#include "varnel_core/download_item.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <variant>

namespace varnel::services {

// The agent's productivity tools: pure functions of observed pages that turn them into reports, and the
// sorting of finished downloads. None of them guesses: every doubt becomes a fixed note.
class BrowserProductivityTools {
 public:
  // A CSV cell: empty, text, or a number.
  using CsvValue = std::variant<std::monostate, QString, double>;
  // Moves one download into its folder; true when it was moved. It may also throw.
  using DownloadMove = std::function<QCoro::Task<bool>(const DownloadOrganizationEntry&)>;

  // The observable risk signals of the page's address, its sensitive forms and its script sources.
  static PageSafetyExplanation inspectPage(const ObservedProductivityPage& page);

  // One expense row per receipt page. Throws FormatError for more than 20 pages.
  static ExpenseExtraction receiptExpenses(const QList<ObservedProductivityPage>& pages);
  // Every cell quoted, text that a spreadsheet would run as a formula prefixed with "'", rows ended by
  // CR LF.
  static QString csv(const QList<QList<CsvValue>>& rows);

  // One row per product page, ranked only on verified, matching, in-stock offers. Throws FormatError
  // for more than 20 pages.
  static ShoppingComparison compareShopping(const QList<ObservedProductivityPage>& pages);

  // The category folder of a file by its name and media type.
  static QString downloadFolder(const QString& fileName, const std::optional<QString>& mimeType);
  // One entry per finished, saved download of regular browsing, in list order.
  static QList<DownloadOrganizationEntry> buildDownloadOrganizationPlan(const QList<DownloadItem>& downloads);
  // Runs the moves one after another, each id at most once, and counts what was moved and what not.
  static QCoro::Task<DownloadOrganizationResult> organizeDownloads(QList<DownloadOrganizationEntry> plan,
                                                                   DownloadMove move);

  // A Markdown document with a section per page. Throws FormatError for more than 20 pages.
  static QString researchMarkdown(const QList<ObservedProductivityPage>& pages, const QString& title);

 private:
  // Throws FormatError "Select at most 20 pages for one export." for more than 20 pages.
  static void checkPages(const QList<ObservedProductivityPage>& pages);
  static ShoppingStockStatus shoppingStockStatus(const std::optional<QString>& availability, bool conflict);
  static ShoppingRow shoppingRowOf(const ObservedProductivityPage& page);
};

}  // namespace varnel::services
