#include "varnel/agent/agent_page.h"

#include "varnel/agent/page_script_parts.h"

namespace varnel::agent {

using page_script::constant;
using page_script::literal;

namespace {

// The page's documents as the browser can read them, and the places in them it cannot see into. The page
// itself, its open shadow roots and its frames of its own origin can be read; a frame of another site, an
// object or an embed (whatever it shows), and a shadow root the page closed cannot, and what they show
// counts as another site's. A closed shadow root has no handle of its own: it is known by what it does to
// its host. A custom element without an open root may hold one; an element that may host one holds one
// when its own children are not drawn though their style shows them, or when, empty, it is still drawn
// with a height once laid out without any size of its own.
const QString kUnseen = QStringLiteral(R"JS(
var nodeTypeOf = varnelGet(Node.prototype, 'nodeType');
var childNodesOf = varnelGet(Node.prototype, 'childNodes');
var shadowOf = varnelGet(Element.prototype, 'shadowRoot');
var viewOf = varnelGet(Document.prototype, 'defaultView');
var ownerOf = varnelGet(Node.prototype, 'ownerDocument');
var isDocument = function (root) { return nodeTypeOf.call(root) === 9; };
var boxOf = function (el) { return Element.prototype.getBoundingClientRect.call(el); };
var allIn = function (root, selector) {
  var found = isDocument(root) ? Document.prototype.querySelectorAll.call(root, selector)
                               : DocumentFragment.prototype.querySelectorAll.call(root, selector);
  return Array.prototype.slice.call(found);
};
var frameDocument = function (el) {
  try { return el.contentDocument || null; } catch (e) { return null; }
};
var isFrameTag = function (tag) { return tag === 'iframe' || tag === 'frame' || tag === 'object' || tag === 'embed'; };
// Laid out with an area, whatever its style draws of it.
var drawn = function (el) {
  var box = boxOf(el);
  return box.width > 0 && box.height > 0;
};
// The elements a page may attach a shadow root to, as the DOM standard lists them, besides custom ones.
var hostTags = ['article', 'aside', 'blockquote', 'body', 'div', 'footer', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6',
                'header', 'main', 'nav', 'p', 'section', 'span'];
var isCustom = function (el) {
  return varnelTag(el).indexOf('-') > 0 || Element.prototype.hasAttribute.call(el, 'is');
};
var mayHost = function (el) { return isCustom(el) || hostTags.indexOf(varnelTag(el)) >= 0; };
var isEmptyOfContent = function (el) {
  return Array.prototype.every.call(childNodesOf.call(el), function (node) {
    var type = nodeTypeOf.call(node);
    return type === 8 || (type === 3 && !/\S/.test(node.data));
  });
};
// Whether a child with content of its own, which the element's style shows, is not drawn: a shadow root
// draws in its place.
var childrenUndrawn = function (el) {
  return Array.prototype.some.call(childNodesOf.call(el), function (node) {
    var type = nodeTypeOf.call(node);
    if (type === 1) {
      if (childNodesOf.call(node).length === 0) { return false; }
      var display = getComputedStyle(node).display;
      return display !== 'none' && display !== 'contents' && Element.prototype.getClientRects.call(node).length === 0;
    }
    if (type !== 3 || !/\S/.test(node.data)) { return false; }
    var range = Document.prototype.createRange.call(ownerOf.call(node));
    Range.prototype.selectNodeContents.call(range, node);
    return Range.prototype.getClientRects.call(range).length === 0;
  });
};
var moves = function (el) {
  var style = getComputedStyle(el);
  return /[1-9]/.test(style.transitionDuration) || style.animationName !== 'none';
};
// The empty elements of `roots` that are still drawn with a height laid out without any size of their
// own: a sheet adopted for the moment takes every size, box and position of theirs away, and what still
// has a height draws a shadow tree. An element that moves by a transition or an animation is not laid out
// again, as it would move back before the user's eyes: what the browser cannot check counts as unseen.
var probeSheets = new Map();
var probeSheetOf = function (doc) {
  if (!probeSheets.has(doc)) {
    var Sheet = viewOf.call(doc).CSSStyleSheet;
    var sheet = new Sheet();
    var empty = hostTags.map(function (tag) { return tag + ':empty'; }).join(',');
    Sheet.prototype.replaceSync.call(sheet, empty + '{display:block!important;position:static!important;' +
      'float:none!important;height:auto!important;min-height:0!important;max-height:none!important;' +
      'padding:0!important;border-width:0!important;margin:0!important;aspect-ratio:auto!important;' +
      'flex:none!important;align-self:flex-start!important;contain-intrinsic-size:none!important;' +
      'content-visibility:visible!important;transition:none!important;animation:none!important}' +
      hostTags.map(function (tag) { return tag + ':empty::before,' + tag + ':empty::after'; }).join(',') +
      '{content:none!important}');
    probeSheets.set(doc, sheet);
  }
  return probeSheets.get(doc);
};
var drawnByShadow = function (candidates) {
  var shown = [];
  var probed = [];
  candidates.forEach(function (entry) {
    if (moves(entry.el) || !Element.prototype.matches.call(entry.el, ':empty')) {
      shown.push(entry.el);
    } else {
      probed.push(entry);
    }
  });
  var roots = [];
  probed.forEach(function (entry) { if (roots.indexOf(entry.root) < 0) { roots.push(entry.root); } });
  var patched = roots.map(function (root) {
    var sheets = Object.getOwnPropertyDescriptor(isDocument(root) ? Document.prototype : ShadowRoot.prototype,
                                                 'adoptedStyleSheets');
    var before = Array.prototype.slice.call(sheets.get.call(root));
    sheets.set.call(root, before.concat([probeSheetOf(isDocument(root) ? root : ownerOf.call(root))]));
    return { root: root, sheets: sheets, before: before };
  });
  try {
    probed.forEach(function (entry) { if (boxOf(entry.el).height >= 1) { shown.push(entry.el); } });
  } finally {
    patched.forEach(function (entry) { entry.sheets.set.call(entry.root, entry.before); });
  }
  return shown;
};
// Every document the browser can read, from the top one down through frames of its own origin, each with
// where it lies in the top one's coordinates, and every place in them it cannot see into:
// {docs: [{doc, dx, dy}], unseen: [{el, dx, dy}]}.
var readable = function () {
  var docs = [];
  var unseen = [];
  var candidates = [];
  var visit = function (root, doc, dx, dy, depth) {
    allIn(root, '*').forEach(function (el) {
      var tag = varnelTag(el);
      if (isFrameTag(tag)) {
        var inner = frameDocument(el);
        if (inner && depth < 6) {
          var box = boxOf(el);
          enter(inner, dx + box.left + el.clientLeft, dy + box.top + el.clientTop, depth + 1);
        } else if (!inner && drawn(el)) {
          unseen.push({ el: el, dx: dx, dy: dy });
        }
      }
      var shadow = shadowOf.call(el);
      if (shadow) {
        if (depth < 6) { visit(shadow, doc, dx, dy, depth + 1); }
      } else if (mayHost(el) && drawn(el)) {
        if (isCustom(el) || childrenUndrawn(el)) {
          unseen.push({ el: el, dx: dx, dy: dy });
        } else if (isEmptyOfContent(el)) {
          candidates.push({ el: el, root: root, dx: dx, dy: dy });
        }
      }
    });
  };
  var enter = function (doc, dx, dy, depth) {
    docs.push({ doc: doc, dx: dx, dy: dy });
    visit(doc, doc, dx, dy, depth);
  };
  enter(document, 0, 0, 0);
  var shown = drawnByShadow(candidates);
  candidates.forEach(function (entry) {
    if (shown.indexOf(entry.el) >= 0) { unseen.push({ el: entry.el, dx: entry.dx, dy: entry.dy }); }
  });
  return { docs: docs, unseen: unseen };
};
)JS");

// The fields the user could type a secret into, with what names them, and every place the browser cannot
// see into: which of the fields is one for a password, a one-time code or a card is the app's to say
// (SecretField), from the same words its question check knows. The agent never sees these fields, but the
// user asked for a secret in chat should know the page has its own. A code is often typed into a row of
// one-character boxes: "boxes" counts the boxes of the row that starts at a field, whose other boxes
// "continuesRow". The page's own words (title, path, headings, buttons) tell a page for signing in or
// paying.
const QString kFindSecretFields = QStringLiteral(R"JS(
var textTypes = ['password', 'text', 'tel', 'number', 'search', 'textarea'];
var labelledBy = function (field) {
  var root = Node.prototype.getRootNode.call(field);
  return varnelAttr(field, 'aria-labelledby').split(/\s+/).map(function (id) {
    var named = !id ? null : isDocument(root) ? Document.prototype.getElementById.call(root, id)
                                              : DocumentFragment.prototype.getElementById.call(root, id);
    return named ? varnelInnerText(named) : '';
  }).join(' ');
};
var found = [];
var seen = readable();
seen.docs.forEach(function (entry) {
  var fields = [];
  var collect = function (root, depth) {
    allIn(root, '*').forEach(function (el) {
      var tag = varnelTag(el);
      if ((tag === 'input' || tag === 'textarea') && el.disabled !== true && el.readOnly !== true &&
          textTypes.indexOf(varnelType(el)) >= 0) {
        fields.push(el);
      }
      var shadow = depth < 6 ? shadowOf.call(el) : null;
      if (shadow) { collect(shadow, depth + 1); }
    });
  };
  collect(entry.doc, 0);
  fields.forEach(function (el) {
    var words = [varnelAttr(el, 'name'), varnelAttr(el, 'id'), varnelAttr(el, 'aria-label'), labelledBy(el),
                 varnelAttr(el, 'placeholder'), varnelLabel(el)].join(' ');
    found.push({ type: varnelType(el), inputmode: varnelCut(varnelAttr(el, 'inputmode'), 40),
                 autocomplete: varnelCut(varnelAttr(el, 'autocomplete'), 200),
                 words: varnelCut(words, 600), boxes: el.maxLength === 1 ? 1 : 0, shown: varnelVisible(el) });
  });
});
for (var j = found.length - 2; j >= 0; j--) {
  if (found[j].boxes > 0 && found[j + 1].boxes > 0) {
    found[j].boxes += found[j + 1].boxes;
    found[j].shown = found[j].shown && found[j + 1].shown;
    found[j + 1].continuesRow = true;
  }
}
seen.unseen.slice(0, 100).forEach(function (entry) {
  var el = entry.el;
  found.push({ frame: true, words: varnelCut([varnelTag(el), varnelAttr(el, 'title'), varnelAttr(el, 'name'),
                                               varnelAttr(el, 'id'), varnelAttr(el, 'aria-label'),
                                               varnelAttr(el, 'src'), varnelAttr(el, 'data')].join(' '), 600) });
});
var pageWords = [varnelTitleOf.call(document), location.pathname].concat(
  allIn(document, 'h1,h2,legend,button,input[type="submit"]').slice(0, 30).map(function (el) {
    return varnelTag(el) === 'input' ? varnelAttr(el, 'value') : varnelInnerText(el);
  }));
return JSON.stringify({ fields: found.slice(0, 300), page: varnelCut(pageWords.join(' '), 1000) });
)JS");

// The page handles the user's click or key before the keys are looked at: input comes ahead of the next
// frames it draws, and what the page does a moment later on a timer of its own (moving the keys, as a
// user would not notice) has run within 100 ms. A page that draws nothing (hidden) goes on all the same.
const QString kAfterInput = QStringLiteral(R"JS(
await Promise.all([
  new Promise(function (settle) {
    requestAnimationFrame(function () { requestAnimationFrame(settle); });
    setTimeout(settle, 250);
  }),
  new Promise(function (settle) { setTimeout(settle, 100); })
]);
)JS");

// The field that has the keys, through the page's open shadow roots and its frames of its own origin:
// keysHolder() gives the field the user's typing goes into ({field, over}, where "over" tells that it lies
// over a place the browser cannot see into, so that what the user saw there may have been another site's
// field), or why there is none ({reason, el}): "none" where the keys are in no field, "other site" where
// they are in a place the browser cannot see into, `el`.
const QString kKeysHolder = QStringLiteral(R"JS(
var fieldTypes = ['', 'text', 'password', 'email', 'tel', 'number', 'search', 'url'];
var activeOf = function (root) {
  return isDocument(root) ? varnelGet(Document.prototype, 'activeElement').call(root)
                          : varnelGet(ShadowRoot.prototype, 'activeElement').call(root);
};
var typable = function (el) {
  var tag = varnelTag(el);
  var editable = (tag === 'input' && fieldTypes.indexOf(varnelType(el)) >= 0) || tag === 'textarea' ||
                 el.isContentEditable === true;
  return editable && el.disabled !== true && el.readOnly !== true;
};
var refuse = function (reason) { return JSON.stringify({ field: false, reason: reason }); };
var keysHolder = function () {
  var seen = readable();
  var active = activeOf(document);
  var dx = 0;
  var dy = 0;
  while (active) {
    var shadowRoot = shadowOf.call(active);
    var frameDoc = !shadowRoot && isFrameTag(varnelTag(active)) ? frameDocument(active) : null;
    var next = shadowRoot ? activeOf(shadowRoot) : frameDoc ? activeOf(frameDoc) : null;
    if (!next || (frameDoc && next === varnelBodyOf.call(frameDoc))) { break; }
    if (frameDoc) {
      var box = boxOf(active);
      dx += box.left + active.clientLeft;
      dy += box.top + active.clientTop;
    }
    active = next;
  }
  if (!active || active === varnelBodyOf.call(ownerOf.call(active))) { return { reason: 'none', el: null }; }
  var unseenEls = seen.unseen.map(function (entry) { return entry.el; });
  if (unseenEls.indexOf(active) >= 0 || (isFrameTag(varnelTag(active)) && !frameDocument(active))) {
    return { reason: 'other site', el: active };
  }
  if (!typable(active)) { return { reason: 'none', el: active }; }
  var place = boxOf(active);
  var field = { left: place.left + dx, top: place.top + dy, right: place.right + dx, bottom: place.bottom + dy };
  var over = seen.unseen.some(function (entry) {
    var other = boxOf(entry.el);
    return field.left < other.right + entry.dx && other.left + entry.dx < field.right &&
           field.top < other.bottom + entry.dy && other.top + entry.dy < field.bottom;
  });
  return { field: active, over: over };
};
// The fields the keys may go on to as the user's typing would, kept under a token in the app's own world,
// where the page can neither reach nor replace them, for as long as the page lasts.
var keptFields = function () {
  var kept = varnelOwnOf('__varnelTypeIn');
  if (!kept || typeof kept !== 'object') {
    kept = Object.create(null);
    varnelKeep('__varnelTypeIn', kept);
  }
  return kept;
};
)JS");

// The field that has the keys, as the user's click at AT (shares of the view's width and height) left
// them: one the user's typing goes into ({"field": true, "kind"}), kept under KEEP, or why there is none
// ({"field": false, "reason"}): "left" where the page is no longer the document marked DOC under DOC_SLOT,
// as keysHolder says,
// "elsewhere" where the page moved the keys away from what the click reached, "over other site", "not
// password" where a password (KIND) would go into a field not for one, or "search" where a code would go
// into a search box. A row of one-character boxes is kept as one field: its own script moves the keys
// along it.
const QString kFieldWithKeys = QStringLiteral(R"JS(
if (varnelOwnOf(DOC_SLOT) !== DOC) { return refuse('left'); }
// What the click reached, down through open shadow roots and readable frames.
var reached = (function () {
  var x = AT[0] * innerWidth;
  var y = AT[1] * innerHeight;
  var el = Document.prototype.elementFromPoint.call(document, x, y);
  while (el) {
    var shadow = shadowOf.call(el);
    var inner = shadow ? ShadowRoot.prototype.elementFromPoint.call(shadow, x, y) : null;
    var doc = !shadow && isFrameTag(varnelTag(el)) ? frameDocument(el) : null;
    if (doc) {
      var frame = boxOf(el);
      x -= frame.left + el.clientLeft;
      y -= frame.top + el.clientTop;
      inner = Document.prototype.elementFromPoint.call(doc, x, y);
    }
    if (!inner || inner === el) { break; }
    el = inner;
  }
  return el;
})();
var holder = keysHolder();
if (holder.reason === 'other site' && reached !== holder.el) { return refuse('elsewhere'); }
if (holder.reason) { return refuse(holder.reason); }
var active = holder.field;
var label = reached ? varnelClosest(reached, 'label') : null;
if (!reached || (reached !== active && !Node.prototype.contains.call(active, reached) &&
                 !(label && label.control === active))) {
  return refuse('elsewhere');
}
if (holder.over) { return refuse('over other site'); }
if (KIND === 'password' && !(varnelTag(active) === 'input' && varnelType(active) === 'password')) {
  return refuse('not password');
}
var role = function (el) { return varnelAttr(el, 'role').toLowerCase(); };
if (KIND === 'code' && (varnelType(active) === 'search' || role(active) === 'searchbox' ||
                        varnelClosest(active, '[role="search" i]'))) {
  return refuse('search');
}
var row = [active];
if (varnelTag(active) === 'input' && active.maxLength === 1) {
  var fields = allIn(Node.prototype.getRootNode.call(active), 'input').filter(typable);
  var first = fields.indexOf(active);
  var last = first;
  while (first > 0 && fields[first - 1].maxLength === 1) { first -= 1; }
  while (last + 1 < fields.length && fields[last + 1].maxLength === 1) { last += 1; }
  row = fields.slice(first, last + 1);
}
keptFields()[KEEP] = row;
return JSON.stringify({ field: true, kind: varnelTag(active) === 'input' ? varnelType(active) || 'text'
                                                                         : varnelTag(active) });
)JS");

// Whether the keys are still in the field kept under KEPT, as its click left them: {"field": true}, or
// {"field": false, "reason"} as for the click.
const QString kKeysStay = QStringLiteral(R"JS(
var kept = keptFields();
var fields = Object.prototype.hasOwnProperty.call(kept, KEPT) ? kept[KEPT] : [];
var holder = keysHolder();
if (holder.reason) { return refuse(holder.reason); }
if (fields.indexOf(holder.field) < 0) { return refuse('elsewhere'); }
if (holder.over) { return refuse('over other site'); }
return JSON.stringify({ field: true });
)JS");

}  // namespace

QString AgentPage::findSecretFields() {
  return page_script::expression({page_script::baseHelpers(), kUnseen, kFindSecretFields});
}

QString AgentPage::fieldWithKeys(QPointF at, const QString& keep, const DocumentMark& document,
                                 TypeInKind kind) {
  foundation::Json point = foundation::Json::array();
  point.push_back(at.x());
  point.push_back(at.y());
  const QString typed = kind == TypeInKind::password ? QStringLiteral("password") : QStringLiteral("code");
  return page_script::expression({page_script::baseHelpers(), kUnseen, kKeysHolder,
                                  constant("AT", literal(point)), constant("KEEP", literal(keep)),
                                  constant("DOC_SLOT", literal(document.slot)),
                                  constant("DOC", literal(document.value)), constant("KIND", literal(typed)),
                                  page_script::asyncBody({kAfterInput, kFieldWithKeys})});
}

QString AgentPage::isDocument(const DocumentMark& document) {
  return page_script::expression(
      {page_script::windowSlots(), constant("DOC_SLOT", literal(document.slot)),
       constant("DOC", literal(document.value)),
       QStringLiteral("\nreturn JSON.stringify({ same: varnelOwnOf(DOC_SLOT) === DOC });\n")});
}

QString AgentPage::markDocument(const QString& value) {
  return page_script::expression(
      {page_script::windowSlots(), constant("SLOT", literal(DocumentMark::kMessage)),
       constant("VALUE", literal(value)),
       QStringLiteral("\nvarnelKeep(SLOT, VALUE);\nreturn JSON.stringify({ marked: true });\n")});
}

QString AgentPage::keysStayIn(const QString& kept) {
  return page_script::expression(
      {page_script::baseHelpers(), kUnseen, kKeysHolder, constant("KEPT", literal(kept)), kKeysStay});
}

QString AgentPage::afterInput() {
  return page_script::expression(
      {page_script::asyncBody({kAfterInput, QStringLiteral("return JSON.stringify({ settled: true });")})});
}

}  // namespace varnel::agent
