/*
 * Assembles the page scripts that list a form's fillable fields, write reviewed values into them
 * and drop the listing. The three share their state in the page rather than in C++: inspection
 * keeps a nonce, the live elements and a snapshot of each field in window slots, and filling or
 * releasing acts only when its own nonce equals the kept one. Inspection must come first, and a
 * fill uses up what it kept. Listing and filling run the same helper functions, so a field is
 * judged, named and given its destination by one set of rules both times.
 */
#include "varnel/agent/agent_page.h"

#include "varnel/agent/page_script_parts.h"

namespace varnel::agent {

using page_script::constant;
using page_script::literal;

namespace {

// The form assistant's own view of a field. What counts as private differs from the agent's: any
// field naming a card or a PIN is left to the user, while the surrounding form does not matter, since
// the user reviews every value before it is written.
const QString kFormHelpers = QStringLiteral(R"JS(
var innerTextOf = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'innerText').get;
var formActionOf = Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, 'action').get;
var privateWords = /(password|passwd|passcode|credential|secret|token|otp|one.time.code|captcha|(?:\b|_)pin(?:\b|_)|credit|debit|card|cvv|cvc|security.code|cc-|payment|bank.account|account.number|routing|iban|ssn|social.security|aadhaar|aadhar|pan.number|passport)/i;
var fillableTypes = ['text', 'email', 'tel', 'url', 'number', 'date', 'search', 'time', 'datetime-local'];
function attr(el, name) {
  var value = Element.prototype.getAttribute.call(el, name);
  return value === null ? '' : value;
}
function cut(text, limit) {
  text = String(text);
  return text.length > limit ? text.slice(0, limit) : text;
}
function tag(el) { return String(el.localName || '').toLowerCase(); }
function type(el) { return (typeof el.type === 'string' ? el.type : tag(el)).toLowerCase(); }
function visible(el) {
  var box = Element.prototype.getBoundingClientRect.call(el);
  if (box.width === 0 || box.height === 0) { return false; }
  var style = getComputedStyle(el);
  return style.visibility !== 'hidden' && style.display !== 'none';
}
function label(el) {
  var text = attr(el, 'aria-label').trim();
  if (!text && el.labels && el.labels.length) {
    text = Array.prototype.map.call(el.labels, function (item) { return String(innerTextOf.call(item)); }).join(' ').trim();
  }
  text = text || attr(el, 'placeholder').trim() || attr(el, 'name').trim() || attr(el, 'id').trim() || 'Field';
  return cut(text, 160);
}
function sensitive(el) {
  var kind = type(el);
  if (kind === 'password' || kind === 'hidden' || kind === 'file') { return true; }
  return privateWords.test([attr(el, 'name'), attr(el, 'id'), attr(el, 'autocomplete'), attr(el, 'placeholder'), label(el)].join(' '));
}
function editable(el) {
  if (!visible(el) || el.disabled === true || el.readOnly === true || sensitive(el)) { return false; }
  var name = tag(el);
  return name === 'textarea' || name === 'select' || (name === 'input' && fillableTypes.indexOf(type(el)) >= 0);
}
function key(el) {
  var auto = attr(el, 'autocomplete').trim();
  var lower = auto.toLowerCase();
  return cut(auto && lower !== 'on' && lower !== 'off' ? auto : attr(el, 'name') || attr(el, 'id') || label(el), 160);
}
function formOf(el) { return el.form instanceof HTMLFormElement ? el.form : null; }
function destination(el) {
  var form = formOf(el);
  return form ? String(formActionOf.call(form)) : location.href;
}
function enabledOptions(select) {
  return Array.prototype.filter.call(select.options, function (option) {
    var group = option.parentElement;
    return !option.disabled && !(group && tag(group) === 'optgroup' && group.disabled);
  });
}
)JS");

// The slots are replaced before the scan, so a new inspection at once supersedes the previous one.
// A private field is tested before editable(), which also refuses it; in the other order it would
// vanish instead of reaching the manual list. IDs count only accepted fields: a text box, a
// password box and an email box give f0, a manual entry and f1. Form numbers are handed out
// earlier, so a form holding just a checkbox still takes "0" and the next form gets "1"; fields
// without a form share one number. The snapshot keeps the full action address, while the caller
// sees only its origin.
const QString kInspect = QStringLiteral(R"JS(
var elements = Object.create(null);
var snapshots = Object.create(null);
varnelKeep('__varnelLocalFormNonce', NONCE);
varnelKeep('__varnelLocalFormElements', elements);
varnelKeep('__varnelLocalFormSnapshots', snapshots);
var groups = new Map();
var fields = [];
var manual = [];
var skipped = ['hidden', 'submit', 'button', 'reset', 'image'];
var candidates = Array.prototype.slice.call(Document.prototype.querySelectorAll.call(document, 'input,textarea,select'));
for (var i = 0; i < candidates.length && fields.length < 50; i++) {
  var el = candidates[i];
  if (!visible(el) || el.disabled === true || skipped.indexOf(type(el)) >= 0) { continue; }
  var form = formOf(el);
  if (!groups.has(form)) { groups.set(form, String(groups.size)); }
  var formId = groups.get(form);
  if (sensitive(el)) {
    manual.push({ label: label(el), formId: formId });
    continue;
  }
  if (!editable(el)) { continue; }
  var id = 'f' + fields.length;
  var action = destination(el);
  var origin;
  try {
    origin = new URL(action, location.href).origin;
  } catch (error) {
    origin = location.origin;
  }
  elements[id] = el;
  snapshots[id] = { name: key(el), type: type(el), action: action };
  fields.push({
    id: id,
    key: key(el),
    label: label(el),
    type: type(el),
    required: el.required === true,
    formId: formId,
    actionOrigin: origin,
    value: cut(el.value, 2000),
    options: tag(el) === 'select' ? enabledOptions(el).slice(0, 100).map(function (option) {
      return { value: option.value, label: cut(option.text, 160) };
    }) : []
  });
}
return JSON.stringify({ url: location.href, fields: fields, manualFields: manual.slice(0, 50) });
)JS");

// An inspection allows one fill: once the nonce matched, its fields are forgotten before anything
// else is checked, so that a refused fill cannot be retried on the same inspection either.
const QString kFill = QStringLiteral(R"JS(
var failure = function (error) { return JSON.stringify({ success: false, error: error }); };
if (varnelOwnOf('__varnelLocalFormNonce') !== NONCE) { return failure('The form page changed. Inspect it again.'); }
var elements = varnelOwnOf('__varnelLocalFormElements') || Object.create(null);
var snapshots = varnelOwnOf('__varnelLocalFormSnapshots') || Object.create(null);
delete window.__varnelLocalFormNonce;
delete window.__varnelLocalFormElements;
delete window.__varnelLocalFormSnapshots;
if (location.href !== URL) { return failure('The form page changed. Inspect it again.'); }
var ids = Object.keys(VALUES);
if (ids.length < 1 || ids.length > 50) { return failure('No reviewed fields were selected.'); }
var targets = [];
for (var i = 0; i < ids.length; i++) {
  var own = Object.prototype.hasOwnProperty;
  var el = own.call(elements, ids[i]) ? elements[ids[i]] : null;
  var snapshot = own.call(snapshots, ids[i]) ? snapshots[ids[i]] : null;
  var value = VALUES[ids[i]];
  if (!el || !snapshot || !el.isConnected || !editable(el) || snapshot.name !== key(el) || snapshot.type !== type(el) ||
      snapshot.action !== destination(el) || typeof value !== 'string' || value.length > 2000 ||
      (tag(el) === 'select' && !enabledOptions(el).some(function (option) { return option.value === value; }))) {
    return failure('A field or its destination changed. Review the form again.');
  }
  targets.push({ el: el, value: value });
}
targets.forEach(function (target) { varnelWriteValue(target.el, target.value); });
var held = targets.every(function (target) { return target.el.isConnected && target.el.value === target.value; });
return JSON.stringify({
  success: held,
  fieldCount: ids.length,
  message: held ? 'Reviewed field values verified.' : 'Some fields could not be verified. Check them manually.'
});
)JS");

// The nonce test protects a newer inspection: if A was followed by B, a late release of A finds
// B's nonce and leaves its slots alone. After a fill the slots are already gone, so a release then
// changes nothing. The result is null in either case and does not tell whether something was
// dropped.
const QString kRelease = QStringLiteral(R"JS(
if (varnelOwnOf('__varnelLocalFormNonce') === NONCE) {
  delete window.__varnelLocalFormNonce;
  delete window.__varnelLocalFormElements;
  delete window.__varnelLocalFormSnapshots;
}
return null;
)JS");

}  // namespace

// The caller picks the nonce and must pass the same one to fillReviewedForm and releaseLocalForm.
// The scan stops at the 50th fillable field, so private fields further down the page are not
// reported.
QString AgentPage::inspectLocalForm(const QString& nonce) {
  // The order matters: the helpers' variables, such as privateWords and fillableTypes, get their
  // values as the script runs, so they must stand before the body that calls the functions using
  // them. The body comes last because it returns the result.
  return page_script::expression(
      {page_script::windowSlots(), kFormHelpers, constant("NONCE", literal(nonce)), kInspect});
}

// Keys of `values` are the IDs from the inspection, and `url` must equal the page's address
// exactly, fragment included. Every target is checked before the first is written: if f0 is
// unchanged but f1's form now has another action, neither is touched. A select takes only the
// value of an option that is still enabled. Values are read back after all writes, so a page that
// turns "1234" into "1 234" gives success false with the text already in the field; false
// therefore does not prove that the form is untouched.
QString AgentPage::fillReviewedForm(const QString& nonce, const QString& url,
                                    const QMap<QString, QString>& values) {
  // Only this script writes to fields, so only it carries the value writer. The helpers must be
  // the ones inspection used, since the fill recomputes key, type and destination and compares
  // them with the snapshot.
  return page_script::expression({page_script::windowSlots(), kFormHelpers, page_script::valueWriter(),
                                  constant("NONCE", literal(nonce)), constant("URL", literal(url)),
                                  constant("VALUES", page_script::objectLiteral(values)), kFill});
}

// Takes no address, because forgetting an inspection is right wherever the page has moved to.
QString AgentPage::releaseLocalForm(const QString& nonce) {
  return page_script::expression({page_script::windowSlots(), constant("NONCE", literal(nonce)), kRelease});
}

}  // namespace varnel::agent
