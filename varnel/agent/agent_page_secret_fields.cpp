#include "varnel/agent/agent_page.h"

#include "varnel/agent/page_script_parts.h"

namespace varnel::agent {

using page_script::constant;
using page_script::literal;

namespace {

// Where a field stands as the user sees it. A page can draw one field where the user believes another
// to be: nearly transparent over another site's sign-in frame, far off the page, clipped to nothing, or
// under something else. A field is shown when it lies where the page can be scrolled to, is drawn at
// least half opaque with every element and frame around it, is not clipped to less than half of itself,
// and lies over no frame of another site, in its own document or any above it; and while it is in view,
// what the user sees at its centre is the field itself, up through every frame it is in.
const QString kPlacement = QStringLiteral(R"JS(
var nodeTypeOf = varnelGet(Node.prototype, 'nodeType');
var parentOf = varnelGet(Node.prototype, 'parentNode');
var hostOf = varnelGet(ShadowRoot.prototype, 'host');
var shadowOf = varnelGet(Element.prototype, 'shadowRoot');
var viewOf = varnelGet(Document.prototype, 'defaultView');
var ownerOf = varnelGet(Node.prototype, 'ownerDocument');
var isDocument = function (root) { return nodeTypeOf.call(root) === 9; };
var rootOf = function (node) { return Node.prototype.getRootNode.call(node); };
var boxOf = function (el) { return Element.prototype.getBoundingClientRect.call(el); };
var allIn = function (root, selector) {
  var found = isDocument(root) ? Document.prototype.querySelectorAll.call(root, selector)
                               : DocumentFragment.prototype.querySelectorAll.call(root, selector);
  return Array.prototype.slice.call(found);
};
var frameDocument = function (frame) {
  try { return frame.contentDocument || null; } catch (e) { return null; }
};
// The frame element a document is shown in, or null for the top document.
var frameOf = function (doc) {
  var view = viewOf.call(doc);
  try { return view ? view.frameElement : null; } catch (e) { return null; }
};
// The element above, across a shadow root to its host; null at the top of a document.
var aboveOf = function (node) {
  var parent = parentOf.call(node);
  if (parent && nodeTypeOf.call(parent) === 11) { return hostOf.call(parent); }
  return parent && nodeTypeOf.call(parent) === 1 ? parent : null;
};
// The field's box in the coordinates of each document from its own up to the top one: [{doc, rect,
// inner}], `inner` the element of that document the field is in: the field itself, or the frame that
// shows the document below.
var chainOf = function (el) {
  var chain = [];
  var box = boxOf(el);
  var rect = { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
  var doc = ownerOf.call(el);
  var inner = el;
  while (doc) {
    chain.push({ doc: doc, rect: rect, inner: inner });
    var frame = frameOf(doc);
    if (!frame) { break; }
    var outer = boxOf(frame);
    var dx = outer.left + frame.clientLeft;
    var dy = outer.top + frame.clientTop;
    rect = { left: rect.left + dx, top: rect.top + dy, right: rect.right + dx, bottom: rect.bottom + dy };
    inner = frame;
    doc = ownerOf.call(frame);
  }
  return chain;
};
var opacityOf = function (el) {
  var opacity = 1;
  for (var node = el; node; ) {
    var style = getComputedStyle(node);
    opacity *= parseFloat(style.opacity);
    // A filter draws an element as transparent as its opacity does.
    (style.filter.match(/opacity\(([0-9.]+)(%?)\)/g) || []).forEach(function (part) {
      var value = parseFloat(part.slice(8));
      opacity *= part.indexOf('%') >= 0 ? value / 100 : value;
    });
    if (style.visibility === 'hidden' || style.display === 'none') { return 0; }
    var above = aboveOf(node);
    node = above || frameOf(ownerOf.call(node));
  }
  return opacity;
};
// How much of the field its documents' clipping boxes leave: a share of its area.
var unclippedShare = function (el) {
  var box = boxOf(el);
  var area = box.width * box.height;
  if (box.width < 4 || box.height < 4) { return 0; }
  var left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  for (var node = el; node; node = aboveOf(node)) {
    var style = getComputedStyle(node);
    var positioned = style.position === 'absolute' || style.position === 'fixed';
    if (positioned && style.clip !== 'auto' && style.clip !== '') { return 0; }
    if (node !== el && (style.overflowX !== 'visible' || style.overflowY !== 'visible')) {
      var clip = boxOf(node);
      left = Math.max(left, clip.left); top = Math.max(top, clip.top);
      right = Math.min(right, clip.right); bottom = Math.min(bottom, clip.bottom);
    }
  }
  return right <= left || bottom <= top ? 0 : (right - left) * (bottom - top) / area;
};
// Whether the box lies where its document can be scrolled to: not left of or above the page's start.
var reachable = function (doc, rect) {
  var view = viewOf.call(doc);
  var scroller = varnelGet(Document.prototype, 'scrollingElement').call(doc);
  var width = Math.max(scroller ? scroller.scrollWidth : 0, view.innerWidth);
  var height = Math.max(scroller ? scroller.scrollHeight : 0, view.innerHeight);
  var left = rect.left + view.scrollX, top = rect.top + view.scrollY;
  return left >= -1 && top >= -1 && left + (rect.right - rect.left) <= width + 1 &&
         top + (rect.bottom - rect.top) <= height + 1;
};
// The frames of other sites in a document and its open shadow roots.
var otherSiteFrames = function (root, depth) {
  var frames = [];
  allIn(root, '*').forEach(function (el) {
    var tag = varnelTag(el);
    if ((tag === 'iframe' || tag === 'frame') && !frameDocument(el) && varnelVisible(el)) { frames.push(el); }
    var shadow = depth < 6 ? shadowOf.call(el) : null;
    if (shadow) { frames = frames.concat(otherSiteFrames(shadow, depth + 1)); }
  });
  return frames;
};
var overlaps = function (a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
};
// Each document's frames of other sites, found once a run.
var framesByDocument = new Map();
var overOtherSite = function (chain) {
  return chain.some(function (level) {
    if (!framesByDocument.has(level.doc)) { framesByDocument.set(level.doc, otherSiteFrames(level.doc, 0)); }
    return framesByDocument.get(level.doc).some(function (frame) { return overlaps(level.rect, boxOf(frame)); });
  });
};
// The alpha of a computed colour: "rgba(0, 0, 0, 0)", "rgb(1, 2, 3)", "color(srgb 1 0 0 / 0.5)".
var alphaOf = function (colour) {
  var inner = colour.slice(colour.indexOf('(') + 1, colour.lastIndexOf(')'));
  var slash = inner.lastIndexOf('/');
  var parts = inner.split(',');
  var alpha = slash >= 0 ? inner.slice(slash + 1).trim() : parts.length === 4 ? parts[3].trim() : '1';
  return alpha.slice(-1) === '%' ? parseFloat(alpha) / 100 : parseFloat(alpha);
};
// How visible what is typed into the field is drawn: a field can be opaque while its text is not.
var textAlphaOf = function (el) {
  var style = getComputedStyle(el);
  return Math.min(alphaOf(style.color), alphaOf(style.webkitTextFillColor || style.color));
};
// '' when the user sees the field; otherwise why not.
var unseen = function (el) {
  var chain = chainOf(el);
  if (!chain.every(function (level) { return reachable(level.doc, level.rect); })) { return 'off-page'; }
  if (opacityOf(el) < 0.5 || textAlphaOf(el) < 0.25) { return 'transparent'; }
  if (unclippedShare(el) < 0.5) { return 'clipped'; }
  if (overOtherSite(chain)) { return 'over another site'; }
  // In view already: what the user sees at its centre must be the field.
  return hidden(el) === 'covered' ? 'covered' : '';
};
// Whether `top` is the field's own label or inside it, as a label drawn over its field is: it gives the
// field the keys when clicked.
var labels = function (top, field) {
  var label = varnelClosest(top, 'label');
  return label !== null && label.control === field;
};
// Every shadow root open in `root`, with `root` itself.
var rootsIn = function (root, depth) {
  var roots = [root];
  allIn(root, '*').forEach(function (el) {
    var shadow = depth < 6 ? shadowOf.call(el) : null;
    if (shadow) { roots = roots.concat(rootsIn(shadow, depth + 1)); }
  });
  return roots;
};
// Each document's sheet that makes every element answer a hit test, made once a run in the document's
// own window, as a document adopts only sheets made for it.
var hitSheets = new Map();
var hitSheetOf = function (doc) {
  if (!hitSheets.has(doc)) {
    var Sheet = viewOf.call(doc).CSSStyleSheet;
    var sheet = new Sheet();
    Sheet.prototype.replaceSync.call(sheet, '*{pointer-events:auto!important}');
    hitSheets.set(doc, sheet);
  }
  return hitSheets.get(doc);
};
var namespaceOf = varnelGet(Element.prototype, 'namespaceURI');
// The inline style of an element, by its namespace: only HTML, SVG and MathML elements have one.
var inlineStyleGetters = new Map([['http://www.w3.org/1999/xhtml', varnelGet(HTMLElement.prototype, 'style')],
                                  ['http://www.w3.org/2000/svg', varnelGet(SVGElement.prototype, 'style')]]);
if (typeof MathMLElement !== 'undefined') {
  inlineStyleGetters.set('http://www.w3.org/1998/Math/MathML', varnelGet(MathMLElement.prototype, 'style'));
}
var inlineStyleOf = function (el) {
  var getter = inlineStyleGetters.get(namespaceOf.call(el));
  return getter ? getter.call(el) : null;
};
var propertyValueOf = function (style, name) {
  return CSSStyleDeclaration.prototype.getPropertyValue.call(style, name);
};
var propertyPriorityOf = function (style, name) {
  return CSSStyleDeclaration.prototype.getPropertyPriority.call(style, name);
};
var setPropertyOf = function (style, name, value, priority) {
  CSSStyleDeclaration.prototype.setProperty.call(style, name, value, priority);
};
// `test`'s answer with every element of `docs` and their open shadow roots answering elementsFromPoint,
// those the page let the pointer pass through (pointer-events: none) too: the user sees them all the same.
// An element's own style marked important outranks any sheet, so it is set to answer too while `test`
// runs, and put back as it was.
var withEveryElementHit = function (docs, test) {
  var patched = [];
  var pinned = [];
  try {
    docs.forEach(function (doc) {
      rootsIn(doc, 0).forEach(function (root) {
        var sheets = Object.getOwnPropertyDescriptor(isDocument(root) ? Document.prototype : ShadowRoot.prototype,
                                                     'adoptedStyleSheets');
        var before = Array.prototype.slice.call(sheets.get.call(root));
        patched.push({ root: root, sheets: sheets, before: before });
        sheets.set.call(root, before.concat([hitSheetOf(doc)]));
        allIn(root, '*').forEach(function (el) {
          var style = inlineStyleOf(el);
          if (!style || propertyPriorityOf(style, 'pointer-events') !== 'important') { return; }
          pinned.push({ style: style, value: propertyValueOf(style, 'pointer-events') });
          setPropertyOf(style, 'pointer-events', 'auto', 'important');
        });
      });
    });
    return test();
  } finally {
    patched.forEach(function (entry) { entry.sheets.set.call(entry.root, entry.before); });
    pinned.forEach(function (entry) { setPropertyOf(entry.style, 'pointer-events', entry.value, 'important'); });
  }
};
// '' when the field, scrolled into view, is what the user sees at its centre in every frame up to the
// top; otherwise why not.
var hidden = function (el) {
  var chain = chainOf(el);
  return withEveryElementHit(chain.map(function (level) { return level.doc; }), function () {
    return hiddenIn(chain);
  });
};
var hiddenIn = function (chain) {
  for (var i = 0; i < chain.length; i++) {
    var level = chain[i];
    var view = viewOf.call(level.doc);
    var x = (level.rect.left + level.rect.right) / 2;
    var y = (level.rect.top + level.rect.bottom) / 2;
    if (x < 0 || y < 0 || x >= view.innerWidth || y >= view.innerHeight) { return 'off-screen'; }
    for (var node = level.inner, root = rootOf(node); ; node = hostOf.call(root), root = rootOf(node)) {
      var hits = isDocument(root) ? Document.prototype.elementsFromPoint.call(root, x, y)
                                  : ShadowRoot.prototype.elementsFromPoint.call(root, x, y);
      if (hits.length === 0 || (hits[0] !== node && !labels(hits[0], node))) { return 'covered'; }
      if (isDocument(root)) { break; }
    }
  }
  return '';
};
)JS");

// The fields the user could type a secret into, with what names them: which of them is one for a
// password, a one-time code or a card is the app's to say (SecretField), from the same words its question
// check knows. The agent never sees these fields, but the user asked for a secret in chat should know
// the page has its own. Sign-in and payment forms are often drawn by components in shadow roots or in
// frames: open shadow roots and frames of the page's own origin are searched as the page itself, and the
// frame of another site, out of reach, is listed with its words. A code is often typed into a row of
// one-character boxes: "boxes" counts the boxes of the row that starts at a field, whose other boxes
// "continuesRow". The page's own words (title, path, headings, buttons) tell a page for signing in or
// paying.
const QString kFindSecretFields = QStringLiteral(R"JS(
var textTypes = ['password', 'text', 'tel', 'number', 'search', 'textarea'];
var labelledBy = function (field) {
  var root = rootOf(field);
  return varnelAttr(field, 'aria-labelledby').split(/\s+/).map(function (id) {
    var named = !id ? null : isDocument(root) ? Document.prototype.getElementById.call(root, id)
                                              : DocumentFragment.prototype.getElementById.call(root, id);
    return named ? varnelInnerText(named) : '';
  }).join(' ');
};
var kept = [];
var found = [];
var visit = function (root, depth) {
  var els = allIn(root, '*');
  for (var i = 0; i < els.length && found.length < 100; i++) {
    var el = els[i];
    var tag = varnelTag(el);
    if ((tag === 'iframe' || tag === 'frame') && depth < 6 && varnelVisible(el)) {
      var inner = frameDocument(el);
      if (inner) {
        visit(inner, depth + 1);
      } else {
        kept.push(null);
        found.push({ frame: true, words: varnelCut([varnelAttr(el, 'title'), varnelAttr(el, 'name'), varnelAttr(el, 'id'),
                                                    varnelAttr(el, 'aria-label'), varnelAttr(el, 'src')].join(' '), 600) });
      }
    } else if ((tag === 'input' || tag === 'textarea') && el.disabled !== true && el.readOnly !== true &&
               textTypes.indexOf(varnelType(el)) >= 0 && varnelVisible(el)) {
      var words = [varnelAttr(el, 'name'), varnelAttr(el, 'id'), varnelAttr(el, 'aria-label'),
                   labelledBy(el), varnelAttr(el, 'placeholder'), varnelLabel(el)].join(' ');
      kept.push(el);
      found.push({ type: varnelType(el), autocomplete: varnelCut(varnelAttr(el, 'autocomplete'), 200),
                   words: varnelCut(words, 600), boxes: el.maxLength === 1 ? 1 : 0,
                   maxLength: el.maxLength > 0 ? el.maxLength : 0, shown: unseen(el) === '',
                   label: varnelCut(varnelLabel(el), 80) });
    }
    var shadow = depth < 6 ? shadowOf.call(el) : null;
    if (shadow) { visit(shadow, depth + 1); }
  }
};
visit(document, 0);
for (var j = found.length - 2; j >= 0; j--) {
  if (found[j].boxes > 0 && found[j + 1].boxes > 0) {
    found[j].boxes += found[j + 1].boxes;
    found[j].shown = found[j].shown && found[j + 1].shown;
    found[j + 1].continuesRow = true;
  }
}
var pageWords = [varnelTitleOf.call(document), location.pathname].concat(
  allIn(document, 'h1,h2,legend,button,input[type="submit"]').slice(0, 30).map(function (el) {
    return varnelTag(el) === 'input' ? varnelAttr(el, 'value') : varnelInnerText(el);
  }));
varnelKeep('__varnelSecretFields', { nonce: NONCE, els: kept });
varnelKeep('__varnelSecretField', null);
return JSON.stringify({ fields: found, page: varnelCut(pageWords.join(' '), 1000) });
)JS");

// The fields at INDEXES, each with the rest of the row of one-character boxes it starts, whose boxes then
// take one character each; the frame of another site keeps no field. Each field is kept with what it was
// when the user was told of it: its type, its form and where that form sends what is typed.
const QString kKeepSecretFields = QStringLiteral(R"JS(
var held = varnelOwnOf('__varnelSecretFields');
var groups = [];
if (held && held.nonce === NONCE) {
  INDEXES.forEach(function (index) {
    var first = index < held.els.length ? held.els[index] : null;
    var group = first ? [first] : [];
    var next = function () { return index + group.length < held.els.length ? held.els[index + group.length] : null; };
    while (group.length > 0 && group[0].maxLength === 1 && next() && next().maxLength === 1) {
      group.push(next());
    }
    groups.push({ els: group, facts: group.map(varnelFieldFacts) });
  });
}
varnelKeep('__varnelSecretField', groups.length > 0 ? { nonce: NONCE, groups: groups } : null);
return JSON.stringify({ success: groups.length > 0 });
)JS");

// What must not change about a field between the card naming it and the browser typing into it.
const QString kFieldFacts = QStringLiteral(R"JS(
var formMethodOf = varnelGet(HTMLFormElement.prototype, 'method');
var formTargetOf = varnelGet(HTMLFormElement.prototype, 'target');
var formElementsOf = varnelGet(HTMLFormElement.prototype, 'elements');
// Where the form sends what is typed: its own address, method and target, and those its submit buttons
// set for themselves.
var sendsTo = function (form) {
  var places = [varnelFormActionOf.call(form), formMethodOf.call(form), formTargetOf.call(form)];
  Array.prototype.forEach.call(formElementsOf.call(form), function (control) {
    var own = [varnelAttr(control, 'formaction'), varnelAttr(control, 'formmethod'), varnelAttr(control, 'formtarget')];
    if (own.join('')) { places = places.concat(own); }
  });
  return places.join(' ');
};
var varnelFieldFacts = function (el) {
  var form = el.form || null;
  return { form: form, type: varnelType(el), sends: form ? sendsTo(form) : '' };
};
var varnelSameFacts = function (el, facts) {
  var now = varnelFieldFacts(el);
  return now.form === facts.form && now.type === facts.type && now.sends === facts.sends;
};
)JS");

// Types VALUE into the kept field as the user's keys would: each character pressed into the element that
// has the keys, so that the page's own scripts move from one box of a row to the next as they do for a
// person, and its length limit holds. Nothing is typed unless the field is still the one the user was
// told of and sees: the same element, type, form and form target, on screen and uncovered.
const QString kTypeIntoSecretField = QStringLiteral(R"JS(
var held = varnelOwnOf('__varnelSecretField');
var group = held && held.nonce === NONCE && FIELD < held.groups.length ? held.groups[FIELD] : null;
if (!group || group.els.length === 0) { return JSON.stringify({ success: false, stale: true }); }
var els = group.els;
var refuse = function (reason, more) {
  var result = { success: false, reason: reason };
  Object.keys(more || {}).forEach(function (key) { result[key] = more[key]; });
  return JSON.stringify(result);
};
if (!els.every(function (el) { return el.isConnected; })) { return refuse('gone'); }
var same = els.every(function (el, i) {
  return el.disabled !== true && el.readOnly !== true && varnelSameFacts(el, group.facts[i]) &&
         varnelVisible(el) && unseen(el) === '';
});
if (!same) { return refuse('changed'); }
var plain = function (text) { return text.replace(/[\s\-]/g, ''); };
var chars = Array.from(els.length > 1 ? plain(VALUE) : VALUE);
var limit = els.length > 1 ? els.length : els[0].maxLength > 0 ? els[0].maxLength : 0;
if (limit > 0 && chars.length > limit) { return refuse('short', { maxLength: limit }); }
Element.prototype.scrollIntoView.call(els[0], { block: 'center', inline: 'center' });
if (!els.every(function (el) { return hidden(el) === ''; })) { return refuse('changed'); }
var activeIn = function (doc) {
  var active = varnelGet(Document.prototype, 'activeElement').call(doc);
  for (var shadow = active && shadowOf.call(active); shadow; shadow = active && shadowOf.call(active)) {
    var inner = varnelGet(ShadowRoot.prototype, 'activeElement').call(shadow);
    if (!inner) { break; }
    active = inner;
  }
  return active;
};
// A key event as a person's key press carries it: the key, and for a digit or a Latin letter its key's
// code and the legacy key code pages still check ("Digit4" and 52 for "4", "KeyQ" and 81 for "q").
var keyEvent = function (type, ch) {
  var upper = ch.toUpperCase();
  var digit = ch >= '0' && ch <= '9';
  var letter = upper >= 'A' && upper <= 'Z' && upper.length === 1;
  var code = digit ? 'Digit' + ch : letter ? 'Key' + upper : '';
  var keyCode = digit || letter ? upper.charCodeAt(0) : 0;
  var charCode = type === 'keypress' ? ch.codePointAt(0) : 0;
  return new KeyboardEvent(type, { key: ch, code: code, keyCode: type === 'keypress' ? charCode : keyCode,
                                   charCode: charCode, which: type === 'keypress' ? charCode : keyCode,
                                   shiftKey: letter && ch === upper, bubbles: true, cancelable: true,
                                   composed: true });
};
var press = function (el, ch) {
  var doc = ownerOf.call(el);
  var typed = false;
  if (EventTarget.prototype.dispatchEvent.call(el, keyEvent('keydown', ch)) &&
      EventTarget.prototype.dispatchEvent.call(el, keyEvent('keypress', ch))) {
    typed = Document.prototype.execCommand.call(doc, 'insertText', false, ch);
  }
  EventTarget.prototype.dispatchEvent.call(el, keyEvent('keyup', ch));
  return typed;
};
var start = function (el) {
  HTMLElement.prototype.focus.call(el);
  (varnelTag(el) === 'textarea' ? HTMLTextAreaElement : HTMLInputElement).prototype.select.call(el);
};
var doc = ownerOf.call(els[0]);
start(els[0]);
for (var i = 0; i < chars.length; i++) {
  var box = els.length > 1 ? els[i] : els[0];
  var active = activeIn(doc);
  if (active !== box) {
    // A row whose page does not move on by itself: the next box gets the keys, as a person clicks it.
    if (els.length > 1 && (active === els[i - 1] || active === null || active === varnelBodyOf.call(doc))) {
      start(box);
    } else {
      return refuse('changed');
    }
  }
  press(box, chars[i]);
}
var typed = els.length > 1 ? els.map(function (el) { return el.value; }).join('') : els[0].value;
// The field is the one the user was shown, but the page's own script did not let the keys in.
if (plain(typed) !== plain(chars.join(''))) { return refuse('refused'); }
return JSON.stringify({ success: true });
)JS");

}  // namespace

QString AgentPage::findSecretFields(const QString& nonce) {
  return page_script::expression(
      {page_script::baseHelpers(), kPlacement, constant("NONCE", literal(nonce)), kFindSecretFields});
}

QString AgentPage::keepSecretFields(const QString& nonce, const QList<int>& indexes) {
  foundation::Json list = foundation::Json::array();
  for (const int index : indexes) list.push_back(index);
  return page_script::expression({page_script::baseHelpers(), kFieldFacts, constant("NONCE", literal(nonce)),
                                  constant("INDEXES", literal(list)), kKeepSecretFields});
}

QString AgentPage::typeIntoSecretField(const QString& nonce, int field, const QString& value) {
  return page_script::expression(
      {page_script::baseHelpers(), kPlacement, kFieldFacts, constant("NONCE", literal(nonce)),
       constant("FIELD", QString::number(field)), constant("VALUE", literal(value)), kTypeIntoSecretField});
}

}  // namespace varnel::agent
