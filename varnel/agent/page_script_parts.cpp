/*
 * Builds the JavaScript text that the agent runs in a web page, out of fixed helper sources and
 * C++ values turned into script literals. A script is put together from parts: helper sources
 * first, then declared values, a staleness check and the code that does the work, joined into one
 * function. Order matters, because the check calls helpers whose variables must already be
 * assigned. Scripts share state only through the window, where the check reads a nonce and a table
 * of elements by id. Nothing here runs a script; the functions only return text or views of it.
 */
#include "varnel/agent/page_script_parts.h"

namespace varnel::agent::page_script {

namespace {

// The app's values live on the window as its own properties. Read as such: an element the page names
// like one would otherwise stand in for it until the app first writes it, and a frame of that name would
// refuse every write made through it.
const QString kWindowSlots = QStringLiteral(R"JS(
var varnelOwnOf = function (name) {
  var own = Object.getOwnPropertyDescriptor(window, name);
  return own ? own.value : undefined;
};
var varnelKeep = function (name, value) {
  Object.defineProperty(window, name, { value: value, writable: true, configurable: true });
};
)JS");

// A button is a submit button by default, but without a form it submits nothing: only a control that
// would send a form's data is judged by the kind of form.
//
// Page properties are read through the prototypes' own accessors: a form's fields and a document's
// named elements shadow properties of the same name ("action", "title", "querySelectorAll"), which
// is common on real pages (<input name="action">) and would otherwise change what the agent reads.
// Labels and sensitivity are remembered for one run, as a page does not change under a synchronous
// script.
const QString kBaseHelpers = kWindowSlots + QStringLiteral(R"JS(
var varnelGet = function (proto, name) { return Object.getOwnPropertyDescriptor(proto, name).get; };
var varnelInnerTextOf = varnelGet(HTMLElement.prototype, 'innerText');
var varnelTextContentOf = varnelGet(Node.prototype, 'textContent');
var varnelLocalNameOf = varnelGet(Element.prototype, 'localName');
var varnelFormActionOf = varnelGet(HTMLFormElement.prototype, 'action');
var varnelTitleOf = varnelGet(Document.prototype, 'title');
var varnelBodyOf = varnelGet(Document.prototype, 'body');
var varnelLabels = new Map();
var varnelSensitivity = new Map();
var varnelForms = new Map();
var varnelSensitiveWords = /(password|passwd|passcode|credential|secret|token|otp|one.time.code|captcha|aadhaar|aadhar|passport|pan.number|credit|debit|card.number|cardholder|cvv|cvc|security.code|cc-|payment|bank.account|account.number|routing|iban|ssn|social.security|message|recipient|subject|compose|comment|chat)/;
var varnelSensitiveAction = /(login|signin|sign-in|checkout|payment|purchase|message|contact|compose)/i;
var varnelSensitiveFormText = /sign\s?in|log\s?in|credit card|card number|send message|place order/i;
var varnelUnsafeClick = /(log\s?in|sign\s?in|sign\s?up|checkout|check\sout|place\sorder|purchase|buy\snow|pay\b|delete|remove|send\b|submit\b|post\b|publish|subscribe|unsubscribe|logout|log\sout)/;
var varnelEditableTypes = ['text', 'search', 'email', 'url', 'tel', 'number', 'date', 'time', 'datetime-local'];

function varnelCut(text, limit) {
  text = String(text);
  return text.length > limit ? text.slice(0, limit) : text;
}
function varnelAll(root, selector) {
  var found = root === document ? Document.prototype.querySelectorAll.call(document, selector)
                                : Element.prototype.querySelectorAll.call(root, selector);
  return Array.prototype.slice.call(found);
}
function varnelOne(root, selector) {
  return root === document ? Document.prototype.querySelector.call(document, selector)
                           : Element.prototype.querySelector.call(root, selector);
}
function varnelAttr(el, name) {
  var value = Element.prototype.getAttribute.call(el, name);
  return value === null ? '' : value;
}
function varnelClosest(el, selector) { return Element.prototype.closest.call(el, selector); }
function varnelContains(outer, inner) { return Node.prototype.contains.call(outer, inner); }
function varnelTag(el) { return String(varnelLocalNameOf.call(el) || '').toLowerCase(); }
function varnelType(el) { return typeof el.type === 'string' ? el.type.toLowerCase() : ''; }
function varnelInnerText(el) {
  return String((el instanceof HTMLElement ? varnelInnerTextOf : varnelTextContentOf).call(el) || '');
}
function varnelHref(el) { return typeof el.href === 'string' ? el.href : ''; }
function varnelIsMedia(el) {
  var tag = varnelTag(el);
  return tag === 'video' || tag === 'audio';
}
function varnelOptionEnabled(option) {
  var group = option.parentElement;
  return !option.disabled && !(group && varnelTag(group) === 'optgroup' && group.disabled);
}
function varnelHasOption(select, value) {
  return Array.prototype.some.call(select.options, function (option) {
    return varnelOptionEnabled(option) && option.value === value;
  });
}
function varnelForm(el) {
  var own = el.form;
  return own instanceof HTMLFormElement ? own : varnelClosest(el, 'form');
}
function varnelFormFacts(form) {
  var facts = varnelForms.get(form);
  if (!facts) {
    facts = {
      hasPassword: varnelOne(form, 'input[type="password"]') !== null,
      hasSearch: varnelOne(form, 'input[type="search"]') !== null,
      role: varnelAttr(form, 'role'),
      action: String(varnelFormActionOf.call(form)),
      text: varnelInnerText(form)
    };
    varnelForms.set(form, facts);
  }
  return facts;
}

function varnelVisible(el) {
  var box = Element.prototype.getBoundingClientRect.call(el);
  if (box.width === 0 || box.height === 0) { return false; }
  var style = getComputedStyle(el);
  return style.visibility !== 'hidden' && style.display !== 'none';
}
function varnelAvailable(el) {
  return varnelVisible(el) || (varnelIsMedia(el) && (Boolean(el.currentSrc) || el.readyState > 0));
}
function varnelFieldKey(el) {
  var auto = varnelAttr(el, 'autocomplete').trim();
  var lower = auto.toLowerCase();
  var key = auto && lower !== 'on' && lower !== 'off' ? auto : varnelAttr(el, 'name') || varnelAttr(el, 'id');
  return varnelCut(key, 160);
}
function varnelLabel(el) {
  var known = varnelLabels.get(el);
  if (known !== undefined) { return known; }
  var text = varnelAttr(el, 'aria-label').trim();
  if (!text && el.labels && el.labels.length) {
    text = Array.prototype.map.call(el.labels, function (label) { return varnelInnerText(label); }).join(' ').trim();
  }
  if (!text) { text = varnelInnerText(el).trim(); }
  if (!text) { text = varnelAttr(el, 'placeholder').trim(); }
  if (!text) { text = varnelAttr(el, 'name').trim(); }
  text = varnelCut(text, 160);
  varnelLabels.set(el, text);
  return text;
}
function varnelSensitive(el) {
  var known = varnelSensitivity.get(el);
  if (known !== undefined) { return known; }
  var sensitive = (function () {
    var type = varnelType(el);
    if (type === 'password' || type === 'hidden' || type === 'file') { return true; }
    var words = [varnelAttr(el, 'name'), varnelAttr(el, 'id'), varnelAttr(el, 'autocomplete'),
                 varnelAttr(el, 'aria-label'), varnelAttr(el, 'placeholder'), varnelLabel(el)].join(' ');
    if (varnelSensitiveWords.test(words.toLowerCase())) { return true; }
    var form = varnelForm(el);
    if (!form) { return false; }
    var facts = varnelFormFacts(form);
    return facts.hasPassword || varnelSensitiveAction.test(facts.action) || varnelSensitiveFormText.test(facts.text);
  })();
  varnelSensitivity.set(el, sensitive);
  return sensitive;
}
function varnelEditable(el) {
  if (varnelSensitive(el) || el.disabled === true || el.readOnly === true || !varnelVisible(el)) { return false; }
  var tag = varnelTag(el);
  return tag === 'textarea' || tag === 'select' || (tag === 'input' && varnelEditableTypes.indexOf(varnelType(el)) >= 0);
}
function varnelSubmitsForm(el) {
  var tag = varnelTag(el);
  var type = varnelType(el);
  var submits = (tag === 'button' && type === 'submit') || (tag === 'input' && (type === 'submit' || type === 'image'));
  return submits && el.form instanceof HTMLFormElement;
}
function varnelSafeClick(el) {
  if (varnelSensitive(el)) { return false; }
  var words = [varnelLabel(el), varnelAttr(el, 'title'), varnelAttr(el, 'id'), varnelAttr(el, 'name'), varnelHref(el)].join(' ');
  if (varnelUnsafeClick.test(words.toLowerCase())) { return false; }
  if (varnelSubmitsForm(el)) {
    var facts = varnelFormFacts(el.form);
    return facts.role === 'search' || facts.hasSearch;
  }
  return true;
}
)JS");

// Text nodes are judged by their parent element, once per parent: a page of 20,000 text nodes is
// read well within one planning step. With blockLines the text keeps the page's blocks apart, one line
// per block: pieces inside one box that is not laid out inline read as one line, and a <br> breaks it,
// as does a line break in text that keeps its own (<pre>, white-space: pre-line).
const QString kPublicTextHelpers = QStringLiteral(R"JS(
function varnelPublicText(limit, viewportOnly, blockLines) {
  var body = Object.getOwnPropertyDescriptor(Document.prototype, 'body').get.call(document);
  if (!body) { return { text: '', truncated: false }; }
  var privateAreas = 'script,style,noscript,input,textarea,select,form,[contenteditable]:not([contenteditable="false"]),' +
                     '[hidden],[aria-hidden="true"],[data-private],[data-sensitive]';
  var shows = blockLines ? NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT : NodeFilter.SHOW_TEXT;
  var walker = Document.prototype.createTreeWalker.call(document, body, shows);
  var range = viewportOnly ? Document.prototype.createRange.call(document) : null;
  var viewWidth = window.innerWidth;
  var viewHeight = window.innerHeight;
  var parents = new Map();
  // Most text lies below the window, which the first comparison settles.
  var overlapsBox = function (r) { return r.top < viewHeight && r.bottom > 0 && r.left < viewWidth && r.right > 0; };
  var overlaps = function (rects) {
    for (var i = 0; i < rects.length; i++) {
      if (overlapsBox(rects[i])) { return true; }
    }
    return false;
  };
  // Off-screen parents are the most, and their box is the cheapest test that rules them out: no
  // rectangle of an element lies outside its bounding box.
  var shown = function (parent) {
    if (viewportOnly && !overlapsBox(Element.prototype.getBoundingClientRect.call(parent))) { return false; }
    if (Element.prototype.closest.call(parent, privateAreas)) { return false; }
    var rects = Element.prototype.getClientRects.call(parent);
    if (rects.length === 0) { return false; }
    var style = getComputedStyle(parent);
    if (style.visibility === 'hidden' || style.display === 'none') { return false; }
    return !viewportOnly || overlaps(rects);
  };
  var blocks = new Map();
  // The nearest box around the element that is not laid out inline.
  var blockOf = function (element) {
    var known = blocks.get(element);
    if (known !== undefined) { return known; }
    var display = getComputedStyle(element).display;
    var outer = element.parentElement;
    var block = outer && (display.indexOf('inline') === 0 || display === 'contents') ? blockOf(outer) : element;
    blocks.set(element, block);
    return block;
  };
  var breaks = new Map();
  // Whether the element's text keeps its own line breaks, as in <pre> or under white-space: pre-line.
  var keepsBreaks = function (element) {
    var known = breaks.get(element);
    if (known !== undefined) { return known; }
    var whiteSpace = getComputedStyle(element).whiteSpace;
    var keeps = whiteSpace === 'pre' || whiteSpace === 'pre-wrap' || whiteSpace === 'pre-line' ||
                whiteSpace === 'break-spaces';
    breaks.set(element, keeps);
    return keeps;
  };
  var parts = [];
  var length = -1;
  var count = 0;
  var lastParent = null;
  var lastShown = false;
  var lastBlock = null;
  var lineBroken = false;
  var node;
  while ((node = walker.nextNode()) !== null) {
    if (node.nodeType !== Node.TEXT_NODE) {
      if (node.nodeName === 'BR') { lineBroken = true; }
      continue;
    }
    if (count === 20000) { return { text: parts.join(''), truncated: true }; }
    count += 1;
    var parent = node.parentElement;
    if (!parent) { continue; }
    if (parent !== lastParent) {
      lastParent = parent;
      lastShown = parents.get(parent);
      if (lastShown === undefined) {
        lastShown = shown(parent);
        parents.set(parent, lastShown);
      }
    }
    if (!lastShown) { continue; }
    var data = String(node.data);
    var lines = blockLines && keepsBreaks(parent) ? data.split(/\r\n|[\n\r]/) : [data];
    if (lines.length === 1 && !/\S/.test(data)) { continue; }
    if (range) {
      range.selectNodeContents(node);
      if (!overlaps(range.getClientRects())) { continue; }
    }
    for (var i = 0; i < lines.length; i++) {
      if (i > 0) { lineBroken = true; }
      var piece = lines[i].replace(/\s+/g, ' ').trim();
      if (!piece) { continue; }
      var separator = ' ';
      if (blockLines) {
        var block = blockOf(parent);
        if (lineBroken || block !== lastBlock) { separator = '\n'; }
        lastBlock = block;
        lineBroken = false;
      }
      parts.push(parts.length === 0 ? piece : separator + piece);
      length += piece.length + 1;
      if (length > limit) { return { text: parts.join('').slice(0, limit), truncated: true }; }
    }
  }
  return { text: parts.join(''), truncated: false };
}
)JS");

// The snapshot finds the title, then its surrounding scope, and reads choices, short texts and
// prices inside that. Colour, storage and size each try the selected control first, then a line
// such as "Size: M"; colour and storage can also come from the title. Two different price texts
// leave ordinaryPrice empty and set priceConflict. Matching pads normalised text with spaces to
// compare whole words, so "128GB" becomes " 128 gb ". A variant word that was not asked for
// refuses the match: a page showing "Phone 8 Pro" does not satisfy a request for "Phone 8".
const QString kShoppingHelpers = QStringLiteral(R"JS(
var varnelShoppingSkip = 'script,style,noscript,input,textarea,select,[contenteditable]:not([contenteditable="false"]),' +
                         '[hidden],[aria-hidden="true"],[data-private],[data-sensitive]';
var varnelAddToCart = /(add|put)\s+(?:to|in)\s+(?:the\s+)?(?:cart|basket|bag)/i;
var varnelCurrency = /[\u20B9$\u20AC\u00A3]|\b(?:INR|USD|EUR|GBP|Rs)(?![a-z])/i;
var varnelNotAPrice = /\b(?:bank|exchange|cashback|emi|monthly|starting|from|mrp|list price)\b/i;
var varnelPercentage = /\d\s*%/;
var varnelLoginWords = /\b(sign\s?in|log\s?in|login|verify (?:your )?(?:identity|account)|enter (?:the )?(?:otp|one.time code))\b/i;
var varnelVariantWords = ['pro', 'plus', 'max', 'ultra', 'mini', 'lite', 'fe', 'refurbished', 'renewed'];
var varnelSnapshotNote = 'Visible selected product evidence only. Missing fields are unverified; conditional offers are separate from ordinary price.';

function varnelShoppingText(node, limit) {
  limit = limit === undefined ? 4000 : limit;
  if (!node || !varnelVisible(node)) { return ''; }
  var walker = Document.prototype.createTreeWalker.call(document, node, NodeFilter.SHOW_TEXT);
  var parents = new Map();
  var pieces = [];
  var length = -1;
  var count = 0;
  var text;
  while (count < 5000 && (text = walker.nextNode()) !== null) {
    count += 1;
    var parent = text.parentElement;
    if (!parent) { continue; }
    var shown = parents.get(parent);
    if (shown === undefined) {
      shown = !varnelClosest(parent, varnelShoppingSkip) && varnelVisible(parent);
      parents.set(parent, shown);
    }
    if (!shown) { continue; }
    var piece = String(text.data).replace(/\s+/g, ' ').trim();
    if (!piece) { continue; }
    pieces.push(piece);
    length += piece.length + 1;
    if (length >= limit) { break; }
  }
  return varnelCut(pieces.join(' '), limit);
}
function varnelShoppingNorm(value) {
  return String(value === undefined || value === null ? '' : value).toLowerCase()
      .replace(/(\d)\s*(gb|tb)/g, '$1 $2')
      .replace(/[^\p{L}\p{N}]+/gu, ' ')
      .trim();
}
function varnelShoppingContains(text, value) {
  return (' ' + varnelShoppingNorm(text) + ' ').indexOf(' ' + varnelShoppingNorm(value) + ' ') >= 0;
}
function varnelLoginRequired() {
  var gates = varnelAll(document, 'input[type="password"],input[autocomplete="one-time-code"]');
  for (var i = 0; i < gates.length; i++) {
    if (varnelVisible(gates[i])) { return true; }
  }
  var boxes = varnelAll(document, '[role="dialog"],dialog,form');
  for (var j = 0; j < boxes.length; j++) {
    if (!varnelLoginWords.test(varnelShoppingText(boxes[j], 1500))) { continue; }
    if (varnelOne(boxes[j], 'input[type="password"],input[type="email"],input[type="tel"],input[autocomplete="one-time-code"]')) {
      return true;
    }
  }
  return false;
}
function varnelProductContext() {
  var candidates = varnelAll(document, '#productTitle,[data-testid="product-title"],[itemprop="name"],h1').filter(function (el) {
    return varnelVisible(el) && !varnelClosest(el, 'nav,header,aside,[data-testid="recommendations"]');
  });
  var named = function (el) { return varnelAttr(el, 'id') === 'productTitle' || varnelAttr(el, 'data-testid') === 'product-title'; };
  var title = candidates.filter(named)[0] ||
              candidates.filter(function (el) { return varnelTag(el) === 'h1'; })[0] || null;
  if (!title) { return { title: null, scope: null }; }
  var scope = varnelClosest(title, '[itemtype$="/Product"],[data-product-detail],main,[role="main"]') || title.parentElement;
  return { title: title, scope: scope, named: named(title) };
}
function varnelAddControls(scope) {
  return varnelAll(scope, 'button,input[type="submit"],[role="button"]').filter(function (el) {
    return varnelVisible(el) && varnelAddToCart.test(varnelLabel(el));
  });
}
function varnelSelectedText(select) {
  return select.selectedIndex >= 0 ? String(select.options[select.selectedIndex].text) : '';
}
function varnelShoppingChoices(scope) {
  var choices = [];
  var found = varnelAll(scope, 'select,input[type="radio"]:checked,[aria-checked="true"],[aria-selected="true"],[aria-pressed="true"]');
  for (var i = 0; i < found.length && choices.length < 12; i++) {
    var el = found[i];
    if (!varnelVisible(el) || varnelSensitive(el)) { continue; }
    var labels = el.labels ? Array.prototype.map.call(el.labels, function (label) { return varnelInnerText(label); }).join(' ') : '';
    var hint = [varnelAttr(el, 'name'), varnelAttr(el, 'id'), varnelAttr(el, 'aria-label'), labels].join(' ').trim();
    if (!/colou?r|storage|capacity|size|quantity|\bqty\b/i.test(hint)) { continue; }
    var value = varnelCut((varnelTag(el) === 'select' ? varnelSelectedText(el) : varnelLabel(el)).trim(), 100);
    if (value) { choices.push({ label: varnelCut(hint, 100), value: value }); }
  }
  return choices;
}
function varnelShortTexts(scope) {
  var texts = [];
  var taken = 0;
  var found = varnelAll(scope, 'p,li,span,div');
  for (var i = 0; i < found.length && taken < 500; i++) {
    if (found[i].children.length >= 4 || !varnelVisible(found[i])) { continue; }
    taken += 1;
    var text = varnelShoppingText(found[i], 220);
    if (text && text.length < 220) { texts.push(text); }
  }
  return texts;
}
function varnelPrices(scope) {
  var prices = [];
  varnelAll(scope, '[itemprop="price"],[data-testid="price"],#priceblock_ourprice,#priceblock_dealprice,' +
                   '#corePrice_feature_div .a-offscreen,[data-product-price]').forEach(function (el) {
    if (!varnelVisible(el)) { return; }
    var text = varnelShoppingText(el, 100);
    if (varnelCurrency.test(text) && !varnelNotAPrice.test(text) && prices.indexOf(text) < 0) { prices.push(text); }
  });
  return prices;
}
function varnelOffers(texts, pattern) {
  var offers = [];
  texts.forEach(function (text) {
    if (offers.length < 3 && pattern.test(text) && (varnelCurrency.test(text) || varnelPercentage.test(text)) &&
        offers.indexOf(text) < 0) {
      offers.push(text);
    }
  });
  return varnelCut(offers.join(' | '), 600);
}
function varnelTitleColour(product) {
  var named = product.match(/\b(?:white|black|blue|green|red|pink|purple|yellow|orange|silver|gold|grey|gray)\b/gi) || [];
  var distinct = [];
  named.forEach(function (colour) {
    if (distinct.indexOf(colour.toLowerCase()) < 0) { distinct.push(colour.toLowerCase()); }
  });
  return distinct.length === 1 ? named[0] : '';
}
function varnelProductSnapshot() {
  var context = varnelProductContext();
  var scope = context.scope;
  var product = context.title ? varnelShoppingText(context.title, 200) : '';
  var choices = scope ? varnelShoppingChoices(scope) : [];
  var texts = scope ? varnelShortTexts(scope) : [];
  var chosen = function (pattern) {
    for (var i = 0; i < choices.length; i++) {
      if (pattern.test(choices[i].label)) { return choices[i].value; }
    }
    return '';
  };
  var labelled = function (pattern) {
    for (var i = 0; i < texts.length; i++) {
      var match = pattern.exec(texts[i]);
      if (match) { return match[1].trim(); }
    }
    return '';
  };
  var color = chosen(/colou?r/i) || labelled(/^colou?r\s*:\s*([^:]{1,60})$/i) || varnelTitleColour(product);
  var storage = chosen(/storage|capacity/i) || labelled(/^(?:storage|capacity)\s*:\s*([^:]{1,60})$/i) ||
                (product.match(/\b\d+\s*(?:GB|TB)\b/gi) || []).join(' / ');
  var size = chosen(/\bsize\b/i) || labelled(/^size\s*:\s*([^:]{1,60})$/i);
  var quantityText = (chosen(/quantity|\bqty\b/i) || labelled(/^(?:quantity|qty)\s*:\s*(\d{1,2})$/i)).trim();
  var prices = scope ? varnelPrices(scope) : [];
  var identity = Boolean(product) && Boolean(scope) &&
      (Boolean(varnelClosest(context.title, '[itemtype$="/Product"]')) || context.named || prices.length > 0 ||
       varnelAddControls(scope).length > 0);
  var availability = texts.filter(function (text) {
    return /^(?:availability\s*:\s*)?(?:in stock|out of stock|sold out|currently unavailable|available now|pre-?order)/i.test(text);
  })[0] || '';
  return {
    product: product,
    productIdentityObserved: identity,
    color: color,
    storage: storage,
    size: size,
    quantity: /^\d{1,2}$/.test(quantityText) ? Number(quantityText) : null,
    ordinaryPrice: prices.length === 1 ? prices[0] : '',
    priceConflict: prices.length > 1,
    bankOffer: varnelOffers(texts, /\b(?:bank|credit card|debit card|cashback)\b/i),
    exchangeOffer: varnelOffers(texts, /\b(?:exchange|trade-in)\b/i),
    availability: availability,
    sourceUrl: location.href,
    observedAt: new Date().toISOString(),
    note: varnelSnapshotNote
  };
}
function varnelExpectedQuantity(expected) { return Number(expected.quantity || '1'); }
function varnelProductMatches(text, expected) {
  if (!expected || !expected.product || !varnelShoppingContains(text, expected.product)) { return false; }
  var words = ' ' + varnelShoppingNorm(text) + ' ';
  var wanted = ' ' + varnelShoppingNorm(expected.product) + ' ';
  for (var i = 0; i < varnelVariantWords.length; i++) {
    var word = ' ' + varnelVariantWords[i] + ' ';
    if (words.indexOf(word) >= 0 && wanted.indexOf(word) < 0) { return false; }
  }
  return ['color', 'storage', 'size'].every(function (key) {
    return !expected[key] || varnelShoppingContains(text, expected[key]);
  });
}
function varnelCartSelectionError(expected) {
  var snapshot = varnelProductSnapshot();
  var identity = [snapshot.product, snapshot.color, snapshot.storage, snapshot.size].filter(Boolean).join(' ');
  var differs = function (key) {
    return Boolean(expected[key]) && Boolean(snapshot[key]) && !varnelShoppingContains(snapshot[key], expected[key]);
  };
  if (!snapshot.productIdentityObserved || !expected.product || !varnelProductMatches(identity, expected) ||
      differs('color') || differs('storage') || differs('size')) {
    return 'The exact requested product and selected variant could not be verified. Read the product details or ask for the missing variant before adding.';
  }
  var wanted = varnelExpectedQuantity(expected);
  if (snapshot.quantity !== null && snapshot.quantity !== wanted) {
    return 'The selected quantity differs from the requested quantity. Select and verify it before adding.';
  }
  if (snapshot.quantity === null && wanted !== 1) {
    return 'The requested quantity is not visible on this product page. Select and verify it before adding.';
  }
  return '';
}
function varnelCartControlMatches(control) {
  var context = varnelProductContext();
  if (!context.title || !context.scope || !varnelContains(context.scope, control)) { return false; }
  var product = varnelClosest(control, '[itemtype$="/Product"],[data-product-detail]');
  if (product) { return varnelContains(product, context.title); }
  var controls = varnelAddControls(context.scope);
  return controls.length === 1 && controls[0] === control;
}
function varnelCartArea() {
  var found = varnelAll(document, '#sc-active-cart,[data-testid="cart"],[data-cart-items],.cart-items,[role="dialog"],dialog');
  for (var i = 0; i < found.length; i++) {
    var el = found[i];
    if (!varnelVisible(el)) { continue; }
    if (varnelAttr(el, 'id') === 'sc-active-cart' ||
        Element.prototype.matches.call(el, '[data-cart-items],.cart-items,[data-testid="cart"]') ||
        /\b(?:cart|basket|bag)\b/i.test(varnelShoppingText(el, 300))) {
      return el;
    }
  }
  var segments = location.pathname.toLowerCase().split('/');
  if (segments.indexOf('cart') >= 0 || segments.indexOf('basket') >= 0 || segments.indexOf('bag') >= 0) {
    return varnelOne(document, 'main') || varnelOne(document, '[role="main"]') || varnelBodyOf.call(document);
  }
  return null;
}
function varnelItemQuantity(item, text) {
  var controls = varnelAll(item, 'select,input[type="number"]');
  for (var i = 0; i < controls.length; i++) {
    var control = controls[i];
    var names = [varnelAttr(control, 'name'), varnelAttr(control, 'id'), varnelAttr(control, 'aria-label')].join(' ');
    if (!varnelVisible(control) || !/quantity|qty/i.test(names)) { continue; }
    var value = String(varnelTag(control) === 'select' ? varnelSelectedText(control) : control.value).trim();
    if (/^\d{1,2}$/.test(value)) { return Number(value); }
  }
  var match = /\b(?:quantity|qty)\s*[:x]?\s*(\d{1,2})\b/i.exec(text);
  return match ? Number(match[1]) : null;
}
function varnelCartDetails(expected) {
  var area = varnelCartArea();
  var items = [];
  if (area) {
    varnelAll(area, '[data-cart-item],.sc-list-item,[data-testid="cart-item"],[class*="cart-item"],[class*="cartItem"],tr')
        .forEach(function (el) {
          if (items.length >= 30 || !varnelVisible(el)) { return; }
          var text = varnelShoppingText(el, 1400);
          if (text) { items.push({ text: text, quantity: varnelItemQuantity(el, text) }); }
        });
  }
  var text = area ? varnelShoppingText(area, 9000) : '';
  var verified = null;
  if (expected && expected.product) {
    verified = items.filter(function (item) {
      return varnelProductMatches(item.text, expected) && item.quantity === varnelExpectedQuantity(expected);
    })[0] || null;
  }
  return {
    cartView: Boolean(area),
    emptyCart: Boolean(area) && items.length === 0 &&
        /cart is empty|basket is empty|no items in (?:your |the )?(?:cart|basket)|your (?:cart|bag) is empty/i.test(text),
    items: items,
    text: text,
    cartVerified: verified !== null,
    verifiedItem: verified,
    loginRequired: varnelLoginRequired()
  };
}
)JS");

// The prototype's setter, not the element's own property: frameworks replace the property on the
// element to track what their code wrote, and a value written past them reads as the user's input.
const QString kValueWriter = QStringLiteral(R"JS(
function varnelWriteValue(el, value) {
  // By its name, not its class: a field of a frame is an instance of the frame's own classes.
  var tag = String(Object.getOwnPropertyDescriptor(Element.prototype, 'localName').get.call(el));
  var proto = tag === 'textarea' ? HTMLTextAreaElement.prototype
            : tag === 'select' ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
  EventTarget.prototype.dispatchEvent.call(el, new Event('input', { bubbles: true }));
  EventTarget.prototype.dispatchEvent.call(el, new Event('change', { bubbles: true }));
}
)JS");

}  // namespace

// The result carries its own quotes, so it is pasted into a script as it stands and must not be
// quoted again: the three characters a"b come out as "a\"b". JSON escaping keeps quotes,
// backslashes and line breaks in the value from ending the script's string early.
QString literal(const QString& text) { return foundation::dumpJson(foundation::jsonString(text)); }

// An absent value becomes the bare word null while an empty string becomes "", so the script can
// tell "not given" from "given but empty". Dereferencing yields a QString, which selects the
// overload above and does not come back to this one.
QString literal(const std::optional<QString>& text) { return text ? literal(*text) : QStringLiteral("null"); }

// For values that are already JSON: numbers, arrays and nested objects become the matching script
// expression, and a JSON string gets its quotes here. Inside a script, an object written this way
// is read as an object literal, where a "__proto__" key sets the prototype and does not become a
// property. A map with free-form keys belongs in objectLiteral for that reason.
QString literal(const foundation::Json& value) { return foundation::dumpJson(value); }

// Encodes the map twice: first as a JSON object, then that whole text as a script string handed to
// JSON.parse. A map from a to b thus becomes JSON.parse("{\"a\":\"b\"}"). The detour matters for
// keys: JSON.parse makes every key an own property, "__proto__" included, whereas an object
// literal would take that one as the prototype and lose the entry.
QString objectLiteral(const QMap<QString, QString>& map) {
  // Started explicitly as an object so that an empty map still gives {} in the script. Code there
  // can then look up a key and find it undefined, with no need to test for null first.
  foundation::Json object = foundation::Json::object();
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    // Keys are converted to UTF-8 because the JSON object is indexed by std::string. Values go
    // through jsonString, the same conversion literal uses, so a text reads the same in the script
    // whether it arrives alone or inside a map.
    object[it.key().toStdString()] = foundation::jsonString(it.value());
  }
  // The inner dump produces the object's JSON text, and literal then quotes and escapes that text
  // once more. Without the second step JSON.parse would be given an object expression, turn it
  // into a string such as "[object Object]" and throw.
  return QStringLiteral("JSON.parse(") + literal(foundation::dumpJson(object)) + QStringLiteral(")");
}

// The value is script source and goes in unquoted, so text has to pass through literal or
// objectLiteral first. With "5" the line reads var limit = 5; but with a plain word such as shoes
// it would read var q = shoes; and refer to a variable of that name. The name is pasted as it
// stands too and has to be a valid identifier in Latin-1. Placed inside expression or asyncBody,
// the variable is local to that function and does not reach the page.
QString constant(const char* name, const QString& value) {
  // Parts are joined without a separator, so the declaration brings its own line breaks and
  // semicolon. The leading break keeps it from running into the last line of the part before,
  // which may be a // comment that would otherwise swallow it.
  return QStringLiteral("\nvar ") + QLatin1String(name) + QStringLiteral(" = ") + value +
         QStringLiteral(";\n");
}

// Enough for a script that only reads or writes the app's values on the window. varnelOwnOf gives
// undefined for a missing property and also for one defined by a getter, as it reads the
// descriptor's value and does not call anything. These five functions return views into constants
// of this file, so the text stays valid while the program runs, but they must not be called from
// another file's static initialisers, when the constants may not be built yet.
QStringView windowSlots() { return kWindowSlots; }
// Already begins with the window slots, so a script that uses this need not add them as well. It
// has to come before any code that calls its helpers: function declarations are hoisted, but the
// accessors and maps they use are plain variables, undefined until these lines have run. The maps
// start empty in each script, which keeps labels, sensitivity and form facts from one run out of
// the next, when the page may have changed.
QStringView baseHelpers() { return kBaseHelpers; }
// Fetches the body getter itself and calls no base helper, so it works on its own. The length
// starts at -1 because each piece adds its size plus one for a separator and the first has none:
// "ab" then "cde" gives -1 + 3 + 4 = 6, the size of "ab cde". Text of exactly the limit is
// therefore whole, and one character more is cut and marked truncated. Meeting a text node after
// the first 20,000 also ends the walk as truncated.
QStringView publicTextHelpers() { return kPublicTextHelpers; }
// Needs the base helpers before it, for visibility, labels and prototype access. Its two checks
// treat an unreadable quantity differently. Before adding, a page that shows no quantity passes if
// one item is wanted, since a missing expected quantity counts as 1. In the cart, the quantity
// read from the row must equal the wanted one, so a row without a readable quantity is listed but
// does not verify the item.
QStringView shoppingHelpers() { return kShoppingHelpers; }
// Works without the base helpers. The value is set before the events go out, because listeners
// read the field when input and change reach them, and both bubble so that listeners on an outer
// element hear them too. Elements other than textarea and select get the input setter, which
// throws on anything that is not an input. A select given a value that none of its options has
// ends up with nothing selected; varnelHasOption in the base helpers can tell beforehand.
QStringView valueWriter() { return kValueWriter; }

// Ends the script early unless the page is still the one the agent last read. A newly loaded
// document has a fresh window without the nonce, and a page that changes its address in place
// keeps the nonce but fails the address test. The text contains return statements, so it is valid
// only inside a function, as expression and asyncBody provide. It belongs after the window slots,
// or after the base helpers if an element is asked for, and before any code that acts on the page.
QString guard(const QString& nonce, const QString& url, const std::optional<QString>& elementId) {
  QString code = QStringLiteral(
                     "\nvar STALE = JSON.stringify({ success: false, stale: true });\n"
                     "if (varnelOwnOf('__varnelAgentNonce') !== ") +
                 literal(nonce) + QStringLiteral(" || location.href !== ") + literal(url) +
                 QStringLiteral(") { return STALE; }\n");
  // Without an id only the page itself is checked and no el is declared, so later parts must not
  // use it. An empty id is not the same as none: it is still looked up in the table, and the
  // script returns STALE unless the table has an entry under that key.
  if (!elementId) {
    return code;
  }
  // Looks the id up as an own property, since a plain lookup of "constructor" would find what
  // every object inherits. A missing table or unknown id gives null, which is tested first so that
  // the later tests have an element to read. An element taken out of the document since it was
  // recorded is no longer connected, and one that is disabled or hidden is stale too, except that
  // audio and video may be hidden once they have a source or loaded data. What passes stays in el
  // for the parts that follow.
  return code +
         QStringLiteral(
             "var el = (function (table, id) {\n"
             "  return table && Object.prototype.hasOwnProperty.call(table, id) ? table[id] : null;\n"
             "})(varnelOwnOf('__varnelAgentElements'), ") +
         literal(*elementId) +
         QStringLiteral(
             ");\n"
             "if (!el || !el.isConnected || el.disabled === true || !varnelAvailable(el)) { return STALE; "
             "}\n");
}

// Wraps the parts in a function that is called at once, so a return in any part ends the whole
// script and gives its result, which is undefined if none returns. Variables and functions the
// parts declare stay local and do not appear on the page's window. The function is synchronous, so
// a part that uses await does not parse here and needs asyncBody.
QString expression(std::initializer_list<QStringView> parts) {
  // The directive counts only as the first statement of the function, so it has to stay ahead of
  // the parts. Under it, assigning to an undeclared name throws instead of creating a property on
  // the page's window.
  QString script = QStringLiteral("(function () {\n'use strict';\n");
  // Parts are copied in the order given and with nothing between them, so each must end its own
  // last statement. The views need to stay valid only until this call returns. The text guard or
  // constant returns can be passed directly in the braces, but a view of it kept in a variable
  // beforehand would outlive the string it points to.
  for (const QStringView part : parts) {
    script += part;
  }
  // The line break keeps a closing // comment in the last part from swallowing the brackets. There
  // is no semicolon, so the text remains one expression whose value is what the parts returned.
  return script + QStringLiteral("\n})()");
}

// Gives the body of a function, not an expression: the return at its top level parses only when
// the caller places the text inside a function. What comes back is a promise, so parts may use
// await, a guard's early return resolves it with STALE, and an exception in a part rejects it.
// Unlike expression it adds no strict directive. A guard holds for the moment it runs; after an
// await the page may have changed, so code that goes on to act has to check again.
QString asyncBody(std::initializer_list<QStringView> parts) {
  // The opening bracket has to stay on the same line as return. A line break between them would
  // end the statement there, and the function would give back undefined without starting the
  // parts.
  QString body = QStringLiteral("\nreturn (async function () {\n");
  for (const QStringView part : parts) {
    body += part;
  }
  // Calls the async function at once, so its promise is what the outer return hands over. The
  // semicolon makes this a finished statement, and the line breaks keep it apart from a comment
  // before it and from text placed after it.
  return body + QStringLiteral("\n})();\n");
}

}  // namespace varnel::agent::page_script
