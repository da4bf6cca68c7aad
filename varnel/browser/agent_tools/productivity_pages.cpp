/*
 * Reads the task tab, and on request other selected tabs, into page records for the productivity
 * tools. For each tab an observation script is evaluated, its JSON answer is matched against the
 * tab's state, and the redacted answer is parsed into a record. The tab list is copied once at the
 * start, while the live state is read again after each evaluation. Pages come back in candidate
 * order, and one changed page ends the whole read with an exception.
 */
#include "varnel/browser/agent_tools/productivity_pages.h"

#include "foundation/errors.h"
#include "foundation/url.h"
#include "varnel/agent/agent_page.h"
#include "varnel/agent/page_script_parts.h"
#include "varnel/browser/agent_tools/agent_tool_context.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/script_value_text.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/security/privacy_redactor.h"

namespace varnel::browser {

namespace {

using foundation::Json;

// Collects listed meta tags, the first 20 forms, the first 50 script addresses, public text and a
// product snapshot into one JSON string. If a meta key occurs twice with the same spelling, the
// later one wins. A form has a payment field when some control's autocomplete starts with "cc-" or
// an input's name contains "card" or "cvv", whatever its letter case: "cardNumber" counts for an
// input but not for a select.
const QString kPageObservation = QStringLiteral(R"JS(
var metaKeys = ['og:title', 'og:site_name', 'og:description', 'product:price:amount', 'product:price:currency',
  'product:availability', 'og:price:amount', 'og:price:currency', 'price', 'currency', 'availability', 'description'];
var metadata = {};
varnelAll(document, 'meta').forEach(function (meta) {
  var key = varnelAttr(meta, 'property') || varnelAttr(meta, 'name');
  if (!key || metaKeys.indexOf(String(key).toLowerCase()) < 0) { return; }
  metadata[key] = varnelCut(String(varnelAttr(meta, 'content') || ''), 500);
});
var forms = varnelAll(document, 'form').slice(0, 20).map(function (form) {
  return {
    actionUrl: String(varnelFormActionOf.call(form) || ''),
    hasPasswordField: varnelOne(form, 'input[type="password"]') !== null,
    hasPaymentField: varnelAll(form, 'input,select,textarea').some(function (el) {
      var autocomplete = String(varnelAttr(el, 'autocomplete') || '').toLowerCase();
      var name = String(varnelAttr(el, 'name') || '').toLowerCase();
      return autocomplete.indexOf('cc-') === 0 ||
        (varnelTag(el) === 'input' && (name.indexOf('card') >= 0 || name.indexOf('cvv') >= 0));
    })
  };
});
var scriptUrls = varnelAll(document, 'script[src]').slice(0, 50).map(function (script) { return String(script.src); });
var text = varnelPublicText(12000, false, true);
return JSON.stringify({
  url: location.href,
  title: varnelCut(String(varnelTitleOf.call(document)), 500),
  text: text.text,
  textTruncated: text.truncated === true,
  metadata: metadata,
  forms: forms,
  scriptUrls: scriptUrls,
  shopping: varnelProductSnapshot()
});
)JS");

// Gives a copy of the tab, which stays valid when the state changes, or nothing when the id is no
// longer listed.
std::optional<BrowserTab> findTab(const TabManagerState& state, const QString& tabId) {
  const qsizetype at = state.indexOf(tabId);
  if (at < 0) return std::nullopt;
  return state.tabs.at(at);
}

// The task tab first, then with `selected` the other regular tabs chosen as context, at most 8.
QList<BrowserTab> candidatesOf(const TabManagerState& listed, const BrowserTab& task, bool selected) {
  // Prefers the listed state of the task tab and falls back to the call's copy when the tab is
  // gone. It counts toward the limit, so at most seven others join it.
  QList<BrowserTab> candidates{findTab(listed, task.tabId).value_or(task)};
  if (!selected) return candidates;
  for (const BrowserTab& tab : listed.tabs) {
    if (candidates.size() >= ProductivityPages::kPageLimit) break;
    if (tab.tabId != task.tabId && !tab.isPrivate && listed.contextSelectedTabIds.contains(tab.tabId)) {
      candidates.append(tab);
    }
  }
  return candidates;
}

[[noreturn]] void pageChanged() {
  throw foundation::StateError(QStringLiteral("A selected page changed. Inspect it again."));
}

}  // namespace

QString ProductivityPages::observationScript() {
  // The helpers come first because the observation part calls functions that they define.
  return agent::page_script::expression({agent::page_script::baseHelpers(),
                                         agent::page_script::publicTextHelpers(),
                                         agent::page_script::shoppingHelpers(), kPageObservation});
}

// Missing or wrongly typed parts leave the record's defaults, so a partial answer still gives a
// page. The caller has already made sure that the observation is an object.
services::ObservedProductivityPage ProductivityPages::pageOf(const Json& observation) {
  services::ObservedProductivityPage page;
  page.url = scriptFieldText(observation, "url");
  page.title = scriptFieldText(observation, "title");
  page.text = scriptFieldText(observation, "text");
  page.textTruncated = scriptFlag(observation, "textTruncated");
  if (const auto shopping = observation.find("shopping");
      shopping != observation.end() && shopping->is_object()) {
    page.shopping = *shopping;
  }
  if (const auto metadata = observation.find("metadata");
      metadata != observation.end() && metadata->is_object()) {
    for (const auto& [key, value] : metadata->items()) {
      // A null value keeps its key with an empty text, so the entry is not lost.
      page.metadata.append(
          {QString::fromStdString(key), value.is_null() ? QString() : scriptValueText(value)});
    }
  }
  if (const auto forms = observation.find("forms"); forms != observation.end() && forms->is_array()) {
    for (const Json& form : *forms) {
      if (!form.is_object()) continue;
      page.forms.append({scriptFieldText(form, "actionUrl"), scriptFlag(form, "hasPasswordField"),
                         scriptFlag(form, "hasPaymentField")});
    }
  }
  if (const auto scripts = observation.find("scriptUrls");
      scripts != observation.end() && scripts->is_array()) {
    for (const Json& url : *scripts) {
      // Entries that are not strings are skipped, not converted.
      if (url.is_string()) page.scriptUrls.append(foundation::toQString(url));
    }
  }
  return page;
}

QCoro::Task<QList<services::ObservedProductivityPage>> ProductivityPages::read(AgentToolCall call,
                                                                               bool selected) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  call.requireRegular();
  const TabManagerPtr tabs = context_.container.read(tabManagerProvider);
  const TabManagerState listed = tabs->state();
  const QList<BrowserTab> candidates = candidatesOf(listed, call.tab, selected);
  QList<services::ObservedProductivityPage> pages;
  for (const BrowserTab& candidate : candidates) {
    // A selected tab without a web address is passed over quietly and does not spoil the others.
    if (!NavigationPolicy::webUri(candidate.url)) continue;
    // Named before the co_await: g++ 12 mishandles temporaries built inside one.
    const QString script = observationScript();
    const std::optional<QString> text = co_await context_.host.evaluateJsOnTab(candidate.tabId, script);
    AgentToolErrors::ensureAlive(alive);
    const Json observation = agent::AgentPage::decodeResult(text);
    // Looked up in the live state, not the earlier copy: the tab may have closed, navigated or
    // been replaced during the evaluation. The script's own address must match too, since the
    // answer could come from a page loaded in between. Any mismatch discards the pages read so
    // far.
    const std::optional<BrowserTab> now = findTab(tabs->state(), candidate.tabId);
    // The page spells its address as it was written ("caf%c3%a9"), the tab as the engine reports it.
    if (!observation.is_object() ||
        !foundation::sameAddress(scriptFieldText(observation, "url"), candidate.url) || !now ||
        now->isPrivate || now->url != candidate.url) {
      pageChanged();
    }
    // Redaction keeps the form flags: they are booleans, which it leaves alone.
    pages.append(pageOf(security::PrivacyRedactor::value(observation)));
  }
  // Reached with no pages only when every candidate was passed over for its address, because a
  // failed observation has already raised.
  if (pages.isEmpty()) throw foundation::StateError(QStringLiteral("Open a readable webpage first."));
  co_return pages;
}

}  // namespace varnel::browser
