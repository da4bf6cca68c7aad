/*
 * Builds the scripts the agent runs inside a web page and decodes what they return. Each builder
 * joins shared helpers, constants and one of the bodies below into a single expression. observe()
 * leaves a nonce and a table of numbered elements in the page; later scripts pass that nonce and
 * the address through a guard and find elements by those ids, so an observation has to come first.
 * Long operations go through startAsync(), then pollAsync() until they settle or cancelAsync(),
 * which share a slot table in the page.
 */
#include "varnel/agent/agent_page.h"

#include "foundation/errors.h"
#include "varnel/agent/page_script_parts.h"

#include <algorithm>

namespace varnel::agent {

using page_script::constant;
using page_script::literal;

namespace {

// Each run replaces the nonce and the element table, so ids such as "p0" hold for one observation
// only. Players are listed ahead of links and controls so that the limit of 100 cannot crowd them
// out. Skipped candidates use up no id, because the id comes from the number already kept. The
// viewport text stands before the page text, so the cut at 9000 characters removes page context
// first. An endless duration is sent as null because JSON has no infinity.
const QString kObserve = QStringLiteral(R"JS(
function varnelEntry(el, id) {
  var tag = varnelTag(el);
  var entry = {
    id: id,
    role: varnelAttr(el, 'role') || tag,
    type: varnelType(el),
    label: varnelLabel(el),
    consequential: !varnelSafeClick(el),
    sensitive: varnelSensitive(el)
  };
  if (varnelSubmitsForm(el)) { entry.submitsForm = true; }
  if (tag === 'select') {
    entry.options = Array.prototype.filter.call(el.options, varnelOptionEnabled).slice(0, 50).map(function (option) {
      return { value: varnelCut(option.value, 2000), label: varnelCut(option.text, 160) };
    });
  }
  if (varnelEditable(el)) { entry.fieldKey = varnelFieldKey(el); }
  if (varnelIsMedia(el)) {
    entry.paused = el.paused;
    entry.muted = el.muted;
    entry.volume = el.volume;
    entry.currentTime = el.currentTime;
    entry.duration = isFinite(el.duration) ? el.duration : null;
  }
  var href = varnelHref(el);
  if (/^https?:/i.test(href)) { entry.url = href; }
  return entry;
}
var table = Object.create(null);
varnelKeep('__varnelAgentNonce', NONCE);
varnelKeep('__varnelAgentElements', table);
var players = varnelAll(document, 'video,audio');
var candidates = players.concat(varnelAll(document, 'a[href],button,input,textarea,select,[role="button"]'));
var elements = [];
for (var i = 0; i < candidates.length && elements.length < 100; i++) {
  var candidate = candidates[i];
  if (!varnelAvailable(candidate) || candidate.disabled === true || varnelSensitive(candidate)) { continue; }
  var id = 'p' + elements.length;
  table[id] = candidate;
  elements.push(varnelEntry(candidate, id));
}
var viewport = varnelPublicText(6000, true).text;
var page = varnelPublicText(9000, false).text;
return JSON.stringify({
  url: location.href,
  title: String(varnelTitleOf.call(document)),
  text: viewport ? varnelCut('Current viewport: ' + viewport + ' Page context: ' + page, 9000) : page,
  shopping: varnelProductSnapshot(),
  loginRequired: varnelLoginRequired(),
  elements: elements,
  videoPlaying: players.some(function (player) { return !player.paused && player.currentTime > 0; }),
  status: varnelAll(document, '[role="status"],[role="alert"]').slice(0, 8).map(function (el) {
    return varnelCut(varnelInnerText(el), 200);
  })
});
)JS");

// A null VALUE asks to follow a link: only http or https links that pass varnelSafeClick()
// qualify, and the address is assigned instead of clicking. Any other VALUE is written into an
// editable field, and success depends on reading the same text back, since the page may reformat
// or reject it. Select elements must already offer the option. Scrolling and focusing use the
// prototype's methods, so properties the page puts on the element cannot replace them.
const QString kAct = QStringLiteral(R"JS(
var result = function (value) { return JSON.stringify(value); };
var failure = function (error) { return result({ success: false, error: error }); };
if (varnelSensitive(el)) { return failure('This field is unsupported.'); }
Element.prototype.scrollIntoView.call(el, { block: 'center', inline: 'center' });
var tag = varnelTag(el);
if (VALUE === null) {
  var href = varnelHref(el);
  if (tag !== 'a' || !/^https?:/i.test(href) || !varnelSafeClick(el)) { return failure('Review this website control manually.'); }
  location.href = href;
  return result({ success: true, message: 'Navigation dispatched. Observing the result next.' });
}
if (tag !== 'input' && tag !== 'textarea' && tag !== 'select') { return failure('This element is not editable.'); }
if (!varnelEditable(el)) { return failure('This field is unsupported.'); }
if (tag === 'select' && !varnelHasOption(el, VALUE)) { return failure('This option is unavailable.'); }
HTMLElement.prototype.focus.call(el);
varnelWriteValue(el, VALUE);
return result({ success: el.value === VALUE, message: 'Field value verified.' });
)JS");

const QString kReadText = QStringLiteral(R"JS(
return JSON.stringify({
  success: true,
  url: location.href,
  title: String(varnelTitleOf.call(document)),
  text: varnelPublicText(9000, false).text
});
)JS");

// Returns bare text where the other readers return an object; decodeResult() leaves text that is
// not JSON as a string.
const QString kVisibleText = QStringLiteral("\nreturn varnelPublicText(12000, false).text;\n");

// Works from the elements of the last observation, not from a new search, so the ids it reports
// can go straight into fillFields(). Elements since removed from the page are dropped. The limit
// of 50 applies before fields without a key are skipped, so fewer may come back.
const QString kReadForm = QStringLiteral(R"JS(
var table = varnelOwnOf('__varnelAgentElements') || Object.create(null);
var fields = [];
Object.keys(table).filter(function (id) {
  return table[id].isConnected && varnelEditable(table[id]);
}).slice(0, 50).forEach(function (id) {
  var el = table[id];
  var key = varnelFieldKey(el);
  if (!key) { return; }
  fields.push({ elementId: id, key: key, label: varnelLabel(el), value: varnelCut(el.value, 2000),
                type: varnelType(el) || varnelTag(el) });
});
return JSON.stringify({ success: true, url: location.href, origin: location.origin, fields: fields });
)JS");

// Two passes keep the form whole: every field and value is checked before the first write, so one
// missing element or unknown option leaves all fields untouched. The values are compared only
// after the last write, which also reveals a field that a later write changed or removed. An empty
// set of values counts as unavailable.
const QString kFillFields = QStringLiteral(R"JS(
var table = varnelOwnOf('__varnelAgentElements') || Object.create(null);
var ids = Object.keys(VALUES);
if (ids.length > 50) { return JSON.stringify({ success: false, error: 'Too many form fields.' }); }
var unavailable = JSON.stringify({ success: false, error: 'A saved field is unavailable or unsupported.' });
if (ids.length === 0) { return unavailable; }
var targets = [];
for (var i = 0; i < ids.length; i++) {
  var el = Object.prototype.hasOwnProperty.call(table, ids[i]) ? table[ids[i]] : null;
  var value = VALUES[ids[i]];
  if (!el || !el.isConnected || !varnelEditable(el) || typeof value !== 'string' || value.length > 2000 ||
      (varnelTag(el) === 'select' && !varnelHasOption(el, value))) {
    return unavailable;
  }
  targets.push({ el: el, value: value });
}
targets.forEach(function (target) { varnelWriteValue(target.el, target.value); });
return JSON.stringify({
  success: targets.every(function (target) { return target.el.isConnected && target.el.value === target.value; }),
  fieldCount: ids.length,
  message: 'Form field values verified.'
});
)JS");

// The wanted position is held between 0 and the end of the range. With a height of 3000 and a view
// of 800 the end is 2200, so going down 500 from 2000 stops at 2200 and reports "moved"; a repeat
// asks for no change and reports "boundary". Instant behaviour matters because the position is
// measured right after the request. Half a pixel is tolerated for fractional positions. The page
// test is repeated before measuring, as scrolling can make the page change itself.
const QString kScroll = QStringLiteral(R"JS(
var failure = function (error) { return JSON.stringify({ success: false, error: error }); };
if (['up', 'down', 'top', 'bottom'].indexOf(DIRECTION) < 0) { return failure('Invalid scroll direction.'); }
var target = TARGET;
if (!target) { return failure('The scroll target is unavailable.'); }
var unmeasured = 'The scroll position could not be measured.';
var before = target.scrollTop;
var height = target.scrollHeight;
var view = target.clientHeight;
if (!isFinite(before) || !isFinite(height) || !isFinite(view) || height < 0 || view < 0) { return failure(unmeasured); }
var end = Math.max(0, height - view);
var requested = DIRECTION === 'top' ? 0 : DIRECTION === 'bottom' ? end
              : DIRECTION === 'up' ? before - AMOUNT : before + AMOUNT;
requested = Math.min(end, Math.max(0, requested));
if (Math.abs(requested - before) > 0.5) {
  if (typeof target.scrollTo === 'function') {
    target.scrollTo({ top: requested, behavior: 'instant' });
  } else {
    target.scrollTop = requested;
  }
}
if (!STILL_CURRENT() || !target.isConnected) { return STALE; }
var after = target.scrollTop;
if (!isFinite(after)) { return failure(unmeasured); }
var moved = Math.abs(after - before) > 0.5;
var outcome = moved ? 'moved' : end <= 0.5 ? 'not_scrollable' : Math.abs(requested - before) <= 0.5 ? 'boundary' : 'unchanged';
var reasons = {
  not_scrollable: 'the observed scroll target has no vertical scroll range.',
  boundary: 'already at the requested scroll boundary.',
  unchanged: 'the position stayed unchanged after the scroll request.'
};
return JSON.stringify({
  success: true,
  moved: moved,
  outcome: outcome,
  before: before,
  position: after,
  maxPosition: end,
  message: moved ? 'Scroll movement verified from ' + before + ' to ' + after + ' pixels. Observe the current viewport next.'
                 : 'No scroll movement: ' + reasons[outcome] +
                   ' No new page content was verified. Read available text or choose another observed source/search.'
});
)JS");

// Looks at least once and then about every 100 ms until TIMEOUT. The page test comes first in each
// round: a newer observation reuses ids such as "p3" for other elements, and without the test one
// of those could be taken for the awaited element. The await needs an async function around this
// body, which asyncBody() supplies.
const QString kWaitForElement = QStringLiteral(R"JS(
var started = Date.now();
do {
  if (!STILL_CURRENT()) { return STALE; }
  var table = varnelOwnOf('__varnelAgentElements');
  var el = table && Object.prototype.hasOwnProperty.call(table, ID) ? table[ID] : null;
  if (el && el.isConnected && el.disabled !== true && varnelVisible(el)) {
    return JSON.stringify({ success: true, message: 'Observed element is visible.' });
  }
  await new Promise(function (resolve) { setTimeout(resolve, 100); });
} while (Date.now() - started < TIMEOUT);
return JSON.stringify({ success: false, error: 'The observed element did not become available before the wait expired.' });
)JS");

// The outcome is written only into the slot this start made: a cancelled slot, or one a later start
// took over, never receives it.
const QString kStartAsync = QStringLiteral(R"JS(
var slots = varnelOwnOf('__varnelAgentAsync');
if (!slots || typeof slots !== 'object') {
  slots = Object.create(null);
  varnelKeep('__varnelAgentAsync', slots);
}
var marker = { pending: true };
slots[TOKEN] = marker;
var settle = function (outcome) {
  var current = varnelOwnOf('__varnelAgentAsync');
  if (current && Object.prototype.hasOwnProperty.call(current, TOKEN) && current[TOKEN] === marker) {
    current[TOKEN] = outcome;
  }
};
new Promise(function (resolve) { resolve(SCRIPT()); }).then(settle, function () {
  settle(JSON.stringify({ success: false, error: 'The page operation failed.' }));
});
return JSON.stringify({ pending: true });
)JS");

// Collecting an outcome deletes its slot, so it can be read once; a further poll finds nothing and
// reports "stale", as does one after a cancel or in a newly loaded page. A pending marker stays in
// place. An undefined outcome is turned into null because JSON.stringify would give no text for
// it.
const QString kPollAsync = QStringLiteral(R"JS(
var slots = varnelOwnOf('__varnelAgentAsync');
if (!slots || !Object.prototype.hasOwnProperty.call(slots, TOKEN)) {
  return JSON.stringify({ success: false, stale: true });
}
var value = slots[TOKEN];
if (value !== null && typeof value === 'object' && value.pending === true) { return JSON.stringify(value); }
delete slots[TOKEN];
return typeof value === 'string' ? value : JSON.stringify(value === undefined ? null : value);
)JS");

// Does not interrupt the running operation; with the slot gone, its settle function finds no
// marker and drops the outcome.
const QString kCancelAsync = QStringLiteral(R"JS(
var slots = varnelOwnOf('__varnelAgentAsync');
if (slots && Object.prototype.hasOwnProperty.call(slots, TOKEN)) { delete slots[TOKEN]; }
return null;
)JS");

// The guard's page test again, for scripts that look at the page a second time.
QString stillCurrent(const QString& nonce, const QString& url) {
  // Produces a function, not a stored result, because scripts must ask again after they have
  // waited or scrolled. Both values go through literal(), so quotes in an address cannot end the
  // script's string.
  return QStringLiteral(
             "\nvar STILL_CURRENT = function () {\n  return varnelOwnOf('__varnelAgentNonce') === ") +
         literal(nonce) + QStringLiteral(" && location.href === ") + literal(url) + QStringLiteral(";\n};\n");
}

}  // namespace

// Has no guard, since this script sets the nonce that the guards of later scripts compare with.
QString AgentPage::observe(const QString& nonce) {
  return page_script::expression({page_script::baseHelpers(), page_script::publicTextHelpers(),
                                  page_script::shoppingHelpers(), constant("NONCE", literal(nonce)),
                                  kObserve});
}

// The guard does all the work: the closing success line is reached only when it lets the script
// continue. Passing an id extends the test to that element.
QString AgentPage::verifyObservation(const QString& nonce, const QString& url,
                                     const std::optional<QString>& id) {
  return page_script::expression({page_script::baseHelpers(), page_script::guard(nonce, url, id),
                                  u"\nreturn JSON.stringify({ success: true });\n"});
}

// An absent value becomes a null VALUE and means following the link; an empty string is a real
// value and clears a field. The guard receives the id because the body works on the "el" it
// provides.
QString AgentPage::act(const QString& elementId, const QString& nonce, const QString& url,
                       const std::optional<QString>& value) {
  return page_script::expression({page_script::baseHelpers(), page_script::valueWriter(),
                                  page_script::guard(nonce, url, elementId),
                                  constant("VALUE", literal(value)), kAct});
}

QString AgentPage::readText(const QString& nonce, const QString& url) {
  return page_script::expression({page_script::baseHelpers(), page_script::publicTextHelpers(),
                                  page_script::guard(nonce, url, std::nullopt), kReadText});
}

// Takes no nonce or address and so works on a page that was never observed.
QString AgentPage::visibleText() {
  return page_script::expression({page_script::publicTextHelpers(), kVisibleText});
}

QString AgentPage::readForm(const QString& nonce, const QString& url) {
  return page_script::expression(
      {page_script::baseHelpers(), page_script::guard(nonce, url, std::nullopt), kReadForm});
}

// The guard gets no id because several elements are involved; the body looks up and checks each
// one itself.
QString AgentPage::fillFields(const QString& nonce, const QString& url,
                              const QMap<QString, QString>& values) {
  return page_script::expression({page_script::baseHelpers(), page_script::valueWriter(),
                                  page_script::guard(nonce, url, std::nullopt),
                                  constant("VALUES", page_script::objectLiteral(values)), kFillFields});
}

QString AgentPage::scroll(int amount, const QString& direction, const std::optional<QString>& elementId,
                          const QString& nonce, const QString& url) {
  // This is script source, not a quoted value, so it is passed to constant() without literal().
  // Without an element the document's own scroller is used, with the root element as fallback when
  // there is none.
  const QString target = elementId
                             ? QStringLiteral("el")
                             : QStringLiteral(
                                   "varnelGet(Document.prototype, 'scrollingElement').call(document) || "
                                   "varnelGet(Document.prototype, 'documentElement').call(document)");
  // TARGET may name "el", so its constant has to follow the guard. The clamp turns zero and
  // negative amounts into 1, which keeps "up" from moving down, and cuts 9000 to 5000.
  return page_script::expression(
      {page_script::baseHelpers(), page_script::guard(nonce, url, elementId), stillCurrent(nonce, url),
       constant("AMOUNT", QString::number(std::clamp(amount, 1, 5000))),
       constant("DIRECTION", literal(direction)), constant("TARGET", target), kScroll});
}

QString AgentPage::waitForElement(const QString& elementId, const QString& nonce, int timeoutMs,
                                  const QString& url) {
  // The guard stands inside the async body and gets no element id: the element may still be hidden
  // or disabled, and judging that is the loop's task. The timeout is held between 100 ms and 30
  // seconds.
  return page_script::expression(
      {page_script::baseHelpers(), stillCurrent(nonce, url), constant("ID", literal(elementId)),
       constant("TIMEOUT", QString::number(std::clamp(timeoutMs, 100, 30000))),
       page_script::asyncBody({page_script::guard(nonce, url, std::nullopt), kWaitForElement})});
}

QString AgentPage::startAsync(const QString& token, const QString& script) {
  // The script must be a single expression, as it is placed after "return (". Wrapping it in a
  // function delays it until the promise calls it, so an exception thrown at once becomes a failed
  // outcome as well. The line breaks around it keep a closing line comment in the script from
  // swallowing the bracket.
  return page_script::expression(
      {page_script::windowSlots(), constant("TOKEN", literal(token)),
       QStringLiteral("\nvar SCRIPT = function () {\nreturn (\n") + script + QStringLiteral("\n);\n};\n"),
       kStartAsync});
}

QString AgentPage::pollAsync(const QString& token) {
  return page_script::expression({page_script::windowSlots(), constant("TOKEN", literal(token)), kPollAsync});
}

QString AgentPage::cancelAsync(const QString& token) {
  return page_script::expression(
      {page_script::windowSlots(), constant("TOKEN", literal(token)), kCancelAsync});
}

// Accepts results in several wrappings, so callers need not know whether a script's text came back
// plain or quoted once more as JSON.
foundation::Json AgentPage::decodeResult(const std::optional<QString>& text) {
  if (!text) {
    // No text at all becomes JSON null, which differs from an empty text.
    return nullptr;
  }
  foundation::Json value = foundation::jsonString(*text);
  // Two passes undo double encoding: a quoted text such as "{\"success\":true}" first yields the
  // inner string and then the object. An object given directly needs one pass, and the loop ends
  // as soon as the value is no longer a string.
  for (int pass = 0; pass < 2 && value.is_string(); ++pass) {
    try {
      value = foundation::parseJsonTolerant(foundation::toQString(value));
    } catch (const foundation::FormatError&) {
      // Plain page text is not JSON; the value keeps the string it had before the failed pass.
      break;
    }
  }
  return value;
}

}  // namespace varnel::agent
