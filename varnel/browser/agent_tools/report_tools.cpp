/*
 * Turns freshly read pages into reports for the agent. Each tool has pages_ read the task tab,
 * with or without the selected tabs, lets BrowserProductivityTools build the content, then returns
 * it as text or hands its bytes to the host to save. Only the research tool also writes to the
 * automation store. Tools that still need context_ after the read check a lifetime token first,
 * since the owner can go away while a read is suspended.
 */
#include "varnel/browser/agent_tools/report_tools.h"

#include "varnel/browser/agent_tools/agent_tool_context.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/services/automation_id.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/browser_productivity_tools.h"
#include "varnel/services/expense_extraction.h"
#include "varnel/services/page_safety_explanation.h"
#include "varnel/services/shopping_comparison.h"

namespace varnel::browser {

using services::AutomationCollection;
using services::AutomationCollectionItem;
using services::BrowserProductivityTools;
using services::ObservedProductivityPage;

namespace {

// Gives the first collection whose name matches ignoring case, or null when there is none, which
// the caller takes as a request for a new one.
services::AutomationRef<AutomationCollection> collectionNamed(const services::BrowserAutomationStore& store,
                                                              const QString& name) {
  for (const services::AutomationRef<AutomationCollection>& collection : store.collections()) {
    if (collection->name.compare(name, Qt::CaseInsensitive) == 0) return collection;
  }
  return nullptr;
}

}  // namespace

// Every argument is named before its co_await: g++ 12 mishandles temporaries built inside one.
QCoro::Task<QString> ReportTools::saveResearch(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  const QList<ObservedProductivityPage> pages = co_await pages_.read(call, true);
  AgentToolErrors::ensureAlive(alive);
  // Comes before the store is loaded, so a refused call leaves the saved collections untouched.
  call.requireRegular();
  const std::shared_ptr<services::BrowserAutomationStore> store = co_await context_.loadedAutomationStore();
  const QString title = call.need(QStringLiteral("title"));
  const services::AutomationRef<AutomationCollection> found = collectionNamed(*store, title);
  // A match keeps its id and earlier items but takes the title as spelled in this call. With two
  // items saved under "Trip" and three pages read for "trip", the value saved holds five items
  // under the old id.
  AutomationCollection collection{found ? found->id : services::newAutomationId(), title,
                                  found ? found->items : QList<AutomationCollectionItem>()};
  const QString note = call.need(QStringLiteral("content"));
  const foundation::Time now = context_.clock.now();
  for (const ObservedProductivityPage& page : pages) {
    collection.items.append({services::newAutomationId(), page.url, page.title, note, page.text, now, {}});
  }
  co_await store->saveCollection(std::move(collection));
  AgentToolErrors::ensureAlive(alive);
  // The file covers only the pages of this call, not the collection's earlier items. The
  // collection is already stored by now, so a failed file save does not undo it.
  const QByteArray bytes = BrowserProductivityTools::researchMarkdown(pages, title).toUtf8();
  const QString name = QStringLiteral("research.md");
  const QString mime = QStringLiteral("text/markdown");
  co_return co_await context_.host.saveToolBytes(call.tab, bytes, name, mime);
}

QCoro::Task<QString> ReportTools::compareShopping(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  const QList<ObservedProductivityPage> pages = co_await pages_.read(call, true);
  AgentToolErrors::ensureAlive(alive);
  const QString text = BrowserProductivityTools::compareShopping(pages).toMarkdown();
  const QString name = QStringLiteral("shopping-comparison.md");
  const QString mime = QStringLiteral("text/markdown");
  const QByteArray bytes = text.toUtf8();
  const QString saved = co_await context_.host.saveToolBytes(call.tab, bytes, name, mime);
  // The comparison itself goes back along with the save result, so the agent can answer from it
  // without opening the file.
  co_return text + QStringLiteral("\n\n") + saved;
}

QCoro::Task<QString> ReportTools::extractExpenses(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  const QList<ObservedProductivityPage> pages = co_await pages_.read(call, false);
  AgentToolErrors::ensureAlive(alive);
  const QString sheet = BrowserProductivityTools::receiptExpenses(pages).toCsv();
  const QString name = QStringLiteral("receipt-expenses.csv");
  const QString mime = QStringLiteral("text/csv");
  const QByteArray bytes = sheet.toUtf8();
  co_return co_await context_.host.saveToolBytes(call.tab, bytes, name, mime);
}

// Saves nothing: the explanation is the whole answer. Taking the first page relies on the reader
// raising an error rather than giving an empty list.
QCoro::Task<QString> ReportTools::assessPage(AgentToolCall call) {
  const QList<ObservedProductivityPage> pages = co_await pages_.read(call, false);
  co_return BrowserProductivityTools::inspectPage(pages.first()).toMarkdown();
}

}  // namespace varnel::browser
