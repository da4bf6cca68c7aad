/*
 * Holds the planner's actions as one fixed table, built on first use, and answers questions about
 * their arguments. An entry says which names an action takes, maxLength bounds a value's text by
 * argument name alone, and numericRule narrows some numbers by action and name. The three are kept
 * by hand in separate places, and the descriptions repeat their limits in words, so a changed
 * limit or a new argument has to be carried through all of them.
 */
#include "varnel/agent/agent_tool_catalog.h"

#include <QHash>

#include <cmath>

namespace varnel::agent {

namespace {

using T = AgentActionType;

// The description must be a null-terminated UTF-16 literal, as fromUtf16 gets no length and reads
// up to the terminator. Both lists default to empty, which is how an action without arguments is
// written.
AgentToolEntry entry(T type, const char16_t* description, QStringList required = {},
                     QStringList optional = {}) {
  return AgentToolEntry{type, QString::fromUtf16(description), std::move(required), std::move(optional)};
}

// Names used by several actions are shared locals, and the rest are spelled out in their entry.
// Either way the spelling must match the keys in maxLength exactly, case included, since an
// unmatched name gets the limit 0.
QList<AgentToolEntry> buildEntries() {
  const QString url = QStringLiteral("url");
  const QString query = QStringLiteral("query");
  const QString elementId = QStringLiteral("elementId");
  const QString value = QStringLiteral("value");
  const QString downloadId = QStringLiteral("downloadId");
  const QString filename = QStringLiteral("filename");
  const QString name = QStringLiteral("name");
  const QString title = QStringLiteral("title");
  const QString when = QStringLiteral("when");
  const QString request = QStringLiteral("request");
  const QString operation = QStringLiteral("operation");
  // Within an entry the first list holds the required names and the second the optional ones,
  // which the description marks with a question mark. The same name can differ by action: query is
  // required for search but optional for readPage. The lists can't express that one argument
  // depends on another, so value is simply optional for mediaControl, although only seek and
  // volume describe a use for it.
  return {
      entry(T::navigate, u"url: observed/user-requested http(s) URL", {url}),
      entry(T::openTab, u"url: observed/user-requested http(s) URL", {url}),
      entry(T::search, u"query: up to 500 characters", {query}),
      entry(T::readPage, u"query?: up to 500 characters", {}, {query}),
      entry(T::extract, u"query?: up to 500 characters", {}, {query}),
      entry(T::compare, u"query?: up to 500 characters; selected tabs", {}, {query}),
      entry(T::click, u"elementId: observed p-ID; no login, submission, messages or checkout", {elementId}),
      entry(T::fillForm, u"elementId: observed p-ID; value: up to 2000 characters; ordinary fields only",
            {elementId, value}),
      entry(T::organizeTabs, u"strategy?: domain|duplicates", {}, {QStringLiteral("strategy")}),
      entry(T::download, u"url: observed/user-requested http(s) URL; filename?: safe basename", {url},
            {filename}),
      entry(T::downloadStatus, u"downloadId?: observed host ID; omit to list downloads", {}, {downloadId}),
      entry(T::pauseDownload, u"downloadId: observed host ID", {downloadId}),
      entry(T::resumeDownload, u"downloadId: observed host ID", {downloadId}),
      entry(T::openDownload, u"downloadId: observed completed-download ID", {downloadId}),
      entry(T::savePdf, u"filename?: safe basename; saves current page", {}, {filename}),
      entry(T::screenshot, u"filename?: safe basename; captures current page", {}, {filename}),
      entry(T::scroll, u"direction: up|down|top|bottom; amount?: 1..5000 pixels; elementId?: observed p-ID",
            {QStringLiteral("direction")}, {QStringLiteral("amount"), elementId}),
      entry(T::waitForElement, u"elementId: observed p-ID; timeoutMs?: 100..30000", {elementId},
            {QStringLiteral("timeoutMs")}),
      entry(T::back, u"no arguments; browser history"),
      entry(T::switchTab, u"tabId: observed host tab ID", {QStringLiteral("tabId")}),
      entry(T::selectOption, u"elementId: observed select p-ID; value: observed option value",
            {elementId, value}),
      entry(T::mediaControl,
            u"elementId?: observed audio/video p-ID; operation: "
            u"play|pause|mute|unmute|seek|volume|next|previous; "
            u"value?: seconds for seek or 0..1 for volume",
            {operation}, {elementId, value}),
      entry(T::addToCart,
            u"elementId: observed Add to cart control; product: exact observed model, up to 200 characters; "
            u"quantity: 1..10 items; color?, storage?, size?: user-requested variant, up to 80 characters "
            u"each; "
            u"never checkout",
            {elementId, QStringLiteral("product"), QStringLiteral("quantity")},
            {QStringLiteral("color"), QStringLiteral("storage"), QStringLiteral("size")}),
      entry(T::readCart, u"no arguments; visible cart evidence"),
      entry(T::findHistory, u"query: up to 500 characters; limit?: 1..50", {query},
            {QStringLiteral("limit")}),
      entry(T::organizeDownloads, u"category?: all|documents|images|media|archives|other", {},
            {QStringLiteral("category")}),
      entry(T::readAloud, u"operation?: start|pause|resume|stop; visible page text", {}, {operation}),
      entry(T::translatePage, u"language: language name/code, up to 80 characters",
            {QStringLiteral("language")}),
      entry(T::saveResearch, u"title: up to 160 characters; content: up to 6000 characters",
            {title, QStringLiteral("content")}),
      entry(T::compareShopping, u"query: up to 500 characters; selected product tabs", {query}),
      entry(T::saveFormDraft, u"name: local record name; host reads permitted current fields", {name}),
      entry(T::restoreFormDraft, u"name: observed draft name; same-origin permitted fields", {name}),
      entry(T::fillProfile, u"name: observed profile name; permitted current fields", {name}),
      entry(T::saveProfile, u"name: local record name; host reads permitted current fields", {name}),
      entry(T::insertSnippet, u"name: observed snippet name; elementId: observed editable p-ID",
            {name, elementId}),
      entry(T::saveSnippet, u"name: local record name; text: up to 2000 characters",
            {name, QStringLiteral("text")}),
      entry(T::createReminder, u"title: up to 160 characters; when: future ISO-8601 time with timezone",
            {title, when}),
      entry(T::scheduleResearch,
            u"title: up to 160 characters; request: up to 2000 characters; when: strictly future ISO-8601 "
            u"time with "
            u"timezone; url?: observed/user-requested http(s) URL; saved schedule runs only while app is "
            u"open and "
            u"active",
            {title, request, when}, {url}),
      entry(T::createWatch,
            u"title: up to 160 characters; condition: up to 500 characters or bounded JSON object (host "
            u"validates "
            u"watch rules); url: observed/user-requested http(s) URL",
            {title, QStringLiteral("condition"), url}),
      entry(T::checkWatches, u"no arguments; saved watches"),
      entry(T::listAutomations, u"no arguments; reminders, watches and workflows"),
      entry(T::saveWorkflow,
            u"name: local record name; request: up to 2000 characters; stores a request, never code",
            {name, request}),
      entry(T::runWorkflow, u"name: observed saved workflow name; host replans with fresh observations",
            {name}),
      entry(T::saveHandoff, u"name: local record name; note?: up to 2000 characters; current tab context",
            {name}, {QStringLiteral("note")}),
      entry(T::openHandoff, u"name: observed saved handoff name", {name}),
      entry(T::extractExpenses, u"no arguments; visible expense evidence"),
      entry(T::assessPage, u"no arguments; observed page information"),
  };
}

}  // namespace

// Both bounds are inclusive. With the rule 1 to 10, whole numbers only, 10 and 3.0 pass, while 0,
// 11 and 2.5 fail, the last because trunc gives 2.
bool AgentNumericRule::accepts(double value) const {
  // NaN and the infinities are turned away first, whatever the bounds are.
  return std::isfinite(value) && value >= minimum && value <= maximum &&
         (!wholeNumber || value == std::trunc(value));
}

const QList<AgentToolEntry>& AgentToolCatalog::entries() {
  // A function-local static is built once, on the first call, even when threads race for it. It is
  // const and lives until the program ends, which lets find hand out pointers into it.
  static const QList<AgentToolEntry> kEntries = buildEntries();
  return kEntries;
}

// Scans from the front and stops at the first match, so a second entry for the same type would
// never be found.
const AgentToolEntry* AgentToolCatalog::find(AgentActionType type) {
  for (const AgentToolEntry& entry : entries()) {
    if (entry.type == type) {
      // Points into the static list and not at a copy, because the loop variable is a reference.
      // Callers don't own the entry and must not delete it.
      return &entry;
    }
  }
  // The contains method relies on this null to report that a type has no entry.
  return nullptr;
}

// The action plays no part here: value may have 2000 characters for fillForm and for mediaControl
// alike, and numericRule is what holds the media number to its range.
qsizetype AgentToolCatalog::maxLength(const QString& argument) {
  // Limits for numeric arguments count digits and fit the largest number allowed: 5000 has four,
  // 30000 has five, 50 and 10 have two. Raising a maximum in numericRule past its digit count
  // means raising the length here too. Likewise direction gets 6, just enough for "bottom".
  static const QHash<QString, qsizetype> kLimits = {
      {QStringLiteral("url"), 2048},       {QStringLiteral("query"), 500},
      {QStringLiteral("elementId"), 12},   {QStringLiteral("value"), 2000},
      {QStringLiteral("downloadId"), 128}, {QStringLiteral("filename"), 160},
      {QStringLiteral("direction"), 6},    {QStringLiteral("amount"), 4},
      {QStringLiteral("timeoutMs"), 5},    {QStringLiteral("tabId"), 128},
      {QStringLiteral("operation"), 12},   {QStringLiteral("limit"), 2},
      {QStringLiteral("strategy"), 12},    {QStringLiteral("category"), 12},
      {QStringLiteral("language"), 80},    {QStringLiteral("title"), 160},
      {QStringLiteral("content"), 6000},   {QStringLiteral("name"), 80},
      {QStringLiteral("text"), 2000},      {QStringLiteral("when"), 80},
      {QStringLiteral("condition"), 500},  {QStringLiteral("request"), 2000},
      {QStringLiteral("note"), 2000},      {QStringLiteral("product"), 200},
      {QStringLiteral("quantity"), 2},     {QStringLiteral("color"), 80},
      {QStringLiteral("storage"), 80},     {QStringLiteral("size"), 80},
  };
  return kLimits.value(argument, 0);
}

// The operation matters only for the value of mediaControl and is ignored for other arguments.
std::optional<AgentNumericRule> AgentToolCatalog::numericRule(AgentActionType type, const QString& argument,
                                                              const QString& mediaOperation) {
  // The amount has no sign, as the separate direction argument says which way to scroll.
  if (type == T::scroll && argument == u"amount") {
    return AgentNumericRule{1, 5000, true};
  }
  if (type == T::waitForElement && argument == u"timeoutMs") {
    return AgentNumericRule{100, 30000, true};
  }
  if (type == T::findHistory && argument == u"limit") {
    return AgentNumericRule{1, 50, true};
  }
  // The length limit alone would let 99 through, since it has two digits; this rule stops at 10.
  if (type == T::addToCart && argument == u"quantity") {
    return AgentNumericRule{1, 10, true};
  }
  if (type == T::mediaControl && argument == u"value") {
    // Fractions are allowed, so 12.5 seconds is a valid position. The upper bound of 86400 seconds
    // equals 24 hours.
    if (mediaOperation == u"seek") {
      return AgentNumericRule{0, 86400, false};
    }
    // Whole numbers would leave just 0 and 1, so fractions such as 0.35 have to be accepted.
    if (mediaOperation == u"volume") {
      return AgentNumericRule{0, 1, false};
    }
  }
  // No rule means that no numeric bound is defined here, not that the argument is known or
  // allowed. The value of fillForm ends up here and stays plain text, as does a media value sent
  // with play.
  return std::nullopt;
}

}  // namespace varnel::agent
