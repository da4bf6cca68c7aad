/*
 * Gets the current content of a watched page, from a fitting open tab or else through the caller's
 * fetch. observe picks the tab, runs the text built by script in it and turns the JSON answer into
 * a PageObservation. The script reports its own failures in an error field, which observe raises
 * as a StateError.
 */
#include "varnel/browser/tab_watch_observer.h"

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/url.h"
#include "varnel/agent/agent_page.h"

namespace varnel::browser {

QString TabWatchObserver::script(const QString& selector) {
  // The body, the head and querySelector are reached through Document.prototype because a named
  // form or image in a page can shadow them on document. The size limit counts head and element
  // together: 600000 and 500000 characters exceed 1048576.
  static const QString kTemplate = QStringLiteral(R"JS((() => {
  const selector = %1;
  const answer = (value) => JSON.stringify(value);
  const read = (name) => Object.getOwnPropertyDescriptor(Document.prototype, name).get.call(document);
  let source = null;
  try {
    source = selector ? Document.prototype.querySelector.call(document, selector) : read('body');
  } catch (error) {
    return answer({ error: 'Invalid saved selector.' });
  }
  if (!source) return answer({ error: 'No readable watched element.' });
  const tag = String(source.tagName || '').toLowerCase();
  if (tag === 'input' || tag === 'textarea' || tag === 'select' || source.isContentEditable) {
    return answer({ error: 'No readable watched element.' });
  }
  const copy = source.cloneNode(true);
  copy.querySelectorAll('script, style, input, textarea, select, [contenteditable="true"]')
      .forEach((node) => node.remove());
  const head = read('head');
  const html = (head ? head.innerHTML : '') + copy.innerHTML;
  if (html.length > %2) return answer({ error: 'The watched content is too large.' });
  return answer({ url: location.href, html });
})())JS");
  return kTemplate.arg(foundation::dumpJson(foundation::jsonString(selector))).arg(kMaxHtml);
}

QCoro::Task<services::PageObservation> TabWatchObserver::observe(
    services::AutomationRef<services::AutomationWatch> watch, QList<BrowserTab> tabs, Evaluate evaluate,
    Fetch fetch) {
  // Points into the tabs parameter, which the coroutine owns, so it stays valid across the
  // co_await below.
  const BrowserTab* open = nullptr;
  for (const BrowserTab& tab : tabs) {
    if (!tab.isPrivate && foundation::sameAddress(tab.url, watch->url) && !tab.isLoading) {
      open = &tab;
      break;
    }
  }
  if (!open) co_return co_await fetch(watch);
  const foundation::Json answer =
      agent::AgentPage::decodeResult(co_await evaluate(open->tabId, script(watch->selector)));
  if (answer.is_object()) {
    if (const auto error = answer.find("error"); error != answer.end() && error->is_string()) {
      throw foundation::StateError(foundation::toQString(*error));
    }
    // The tab can navigate between the choice above and the script's run, so the address read
    // along with the html is compared again; a mismatch ends in the StateError below.
    const auto url = answer.find("url");
    if (url != answer.end() && url->is_string() &&
        foundation::sameAddress(foundation::toQString(*url), watch->url)) {
      const auto html = answer.find("html");
      co_return services::PageObservation::fromHtml(
          html != answer.end() && html->is_string() ? foundation::toQString(*html) : QString());
    }
  }
  throw foundation::StateError(QStringLiteral("The watched page changed during observation."));
}

}  // namespace varnel::browser
