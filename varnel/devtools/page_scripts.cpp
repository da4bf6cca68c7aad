/*
 * Builds the JavaScript that reads or changes the inspected page; nothing runs here, the functions
 * return source text. A script is a function called on the spot that answers with JSON text,
 * directly or through a promise, in the form decodeJsResult() unwraps. script() first puts the
 * shared helpers in place of their markers, and values from the caller are added afterwards
 * through literal(). Failures the scripts catch come back as an error member or as a plainer
 * fallback answer.
 */
#include "varnel/devtools/page_scripts.h"

#include "foundation/json.h"

namespace varnel::devtools::page_scripts {

namespace {

// A JSON string is also a valid JavaScript string literal, so quotes, backslashes and line breaks
// in the text stay inside the argument and cannot end it early.
QString literal(const QString& text) { return foundation::dumpJson(foundation::jsonString(text)); }

// Why a script failed, as text, whatever was thrown.
constexpr const char* kDescribe = R"JS(
  function describe(error) {
    try {
      return String(error && error.message !== undefined ? error.message : error);
    } catch (e) {
      return 'The page script failed.';
    }
  }
)JS";

// The document's properties, read through its prototype: an element the page names "cookie" or
// "querySelector" stands in for the document's own property of that name.
constexpr const char* kDocument = R"JS(
  function documentRead(name) {
    return Object.getOwnPropertyDescriptor(Document.prototype, name).get.call(document);
  }
  function documentQuery(selector) { return Document.prototype.querySelector.call(document, selector); }
)JS";

// Only the fixed body goes through here. Caller text is appended after the replacement, so a
// selector that happens to contain %DOCUMENT% is left as it is.
QString script(const char* body) {
  return QString::fromUtf8(body)
      .replace(QStringLiteral("%DESCRIBE%"), QString::fromUtf8(kDescribe))
      .replace(QStringLiteral("%DOCUMENT%"), QString::fromUtf8(kDocument));
}

}  // namespace

// Walks the tree depth first from the root element at depth 0, down to depth 8 and over at most
// 350 elements. An element refused for its depth still counts towards the 350. truncated is set
// when something was left out: a page of exactly 350 elements within the depth limit is complete,
// while one more sets the flag. parsing tells that the document was still loading, so the tree may
// yet grow.
QString domSnapshot() {
  // The id is the trail of child positions and the selector is "#id" if that id is unique, else a
  // path counted per tag name. If the body's third child is its second div, it gets id 0.1.2 and
  // html:nth-of-type(1) > body:nth-of-type(1) > div:nth-of-type(2). The type test on element.id
  // matters for forms, where a field named "id" takes the property's place. Field values, inline
  // handlers and the text of form fields, scripts, styles and editable elements are left out of
  // the answer.
  return script(R"JS(/* VARNEL_DOM_SNAPSHOT */
(function () {
  %DESCRIBE%
  %DOCUMENT%
  try {
    var rootElement = documentRead('documentElement');
    var parsing = documentRead('readyState') === 'loading';
    if (!rootElement) return JSON.stringify({error: 'No document is available.', parsing: parsing});
    var limit = 350, maxDepth = 8, visited = 0, truncated = false;
    var quiet = {script: 1, style: 1, textarea: 1, input: 1, select: 1, option: 1};
    function escape(text) {
      if (window.CSS && CSS.escape) return CSS.escape(text);
      return String(text).replace(/[^a-zA-Z0-9_\u00a0-\uffff-]/g, function (c) { return '\\' + c; });
    }
    function uniqueId(element) {
      var id = element.id;
      if (typeof id !== 'string' || id === '') return false;
      try {
        return Document.prototype.querySelectorAll.call(document, '#' + escape(id)).length === 1;
      } catch (e) {
        return false;
      }
    }
    function attributesOf(element) {
      var out = {}, kept = 0, list = element.attributes || [];
      for (var i = 0; i < list.length && kept < 8; i++) {
        var name = list[i].name;
        if (name.toLowerCase() === 'value' || /^on/i.test(name)) continue;
        out[name] = String(list[i].value).slice(0, 180);
        kept++;
      }
      return out;
    }
    function textOf(element) {
      if (quiet[String(element.localName).toLowerCase()] || element.isContentEditable) return '';
      var parts = [], nodes = element.childNodes;
      for (var i = 0; i < nodes.length; i++) {
        if (nodes[i].nodeType === 3) parts.push(nodes[i].nodeValue);
      }
      return parts.join(' ').replace(/\s+/g, ' ').trim().slice(0, 100);
    }
    function walk(element, depth, id, path) {
      visited++;
      if (visited > limit || depth > maxDepth) {
        truncated = true;
        return null;
      }
      var node = {
        id: id,
        tag: element.localName,
        selector: uniqueId(element) ? '#' + escape(element.id) : path,
        attributes: attributesOf(element),
        text: textOf(element),
        children: []
      };
      var kids = element.children, seen = {};
      for (var i = 0; i < kids.length; i++) {
        var name = kids[i].localName;
        seen[name] = (seen[name] || 0) + 1;
        var child = walk(kids[i], depth + 1, id + '.' + i,
                         path + ' > ' + escape(name) + ':nth-of-type(' + seen[name] + ')');
        if (child) node.children.push(child);
        if (visited >= limit) {
          if (i < kids.length - 1) truncated = true;
          break;
        }
      }
      return node;
    }
    var root = walk(rootElement, 0, '0', escape(rootElement.localName) + ':nth-of-type(1)');
    var type = documentRead('doctype');
    var doctype = type ? '<!DOCTYPE ' + type.name + '>' : '';
    return JSON.stringify({root: root, doctype: doctype, truncated: truncated, parsing: parsing});
  } catch (error) {
    return JSON.stringify({error: describe(error)});
  }
})())JS");
}

// Answers true once the document has been parsed: at once if it already has, otherwise through a
// promise that DOMContentLoaded settles. The caller has to wait for that promise to get the text.
QString documentParsed() {
  // The state test and the listener belong to one uninterrupted run, so the event cannot fire
  // between them and be missed.
  return script(R"JS(/* VARNEL_DOCUMENT_PARSED */
(function () {
  %DOCUMENT%
  if (documentRead('readyState') !== 'loading') return JSON.stringify(true);
  return new Promise(function (resolve) {
    EventTarget.prototype.addEventListener.call(document, 'DOMContentLoaded', function () {
      resolve(JSON.stringify(true));
    }, {once: true});
  });
})())JS");
}

// Collects what the details pane needs about the first match: inline, matched and computed styles,
// box, handlers and accessibility attributes. No match gives found: false, while a malformed
// selector throws and comes back as an error. Matched rules stand in sheet order, not in order of
// precedence. Events come from on... attributes alone, so onclick gives click, and listeners added
// by script do not appear.
QString elementDetails(const QString& selector) {
  // The rule walk stops after 1500 rules visited or 40 matched. Both counts are shared by the
  // nested calls, so once one call stops, the outer ones stop at their next rule too. Disabled
  // sheets and media or supports blocks that do not hold now are skipped, and a sheet whose rules
  // the browser refuses to read only adds to inaccessible. Content size is the client size less
  // padding, never below 0: 200 wide with 16 on both sides gives 168.
  return script(R"JS(/* VARNEL_ELEMENT_DETAILS */
(function (selector) {
  %DESCRIBE%
  %DOCUMENT%
  try {
    var element = documentQuery(selector);
    if (!element) return JSON.stringify({found: false});
    function declarations(style) {
      var out = {};
      if (!style) return out;
      for (var i = 0; i < style.length; i++) {
        var name = style[i];
        var value = style.getPropertyValue(name);
        out[name] = style.getPropertyPriority(name) === 'important' ? value + ' !important' : value;
      }
      return out;
    }
    var computedStyle = getComputedStyle(element);
    var visited = 0, inaccessible = 0, limited = false, rules = [];
    function walkRules(list) {
      for (var i = 0; i < list.length; i++) {
        visited++;
        if (visited > 1500 || rules.length >= 40) {
          limited = true;
          return;
        }
        var rule = list[i];
        if (rule.selectorText && rule.style) {
          var matches = false;
          try {
            matches = element.matches(rule.selectorText);
          } catch (e) {
            matches = false;
          }
          if (matches) rules.push({selector: rule.selectorText, values: declarations(rule.style)});
        } else if (rule.cssRules) {
          if (rule.type === 4 && !(rule.media && window.matchMedia(rule.media.mediaText).matches)) continue;
          if (rule.type === 12 && !(window.CSS && CSS.supports(rule.conditionText))) continue;
          walkRules(rule.cssRules);
        }
      }
    }
    var sheets = documentRead('styleSheets');
    for (var s = 0; s < sheets.length; s++) {
      var sheet = sheets[s];
      if (sheet.disabled) continue;
      if (sheet.media && sheet.media.length && !window.matchMedia(sheet.media.mediaText).matches) continue;
      var list;
      try {
        list = sheet.cssRules;
      } catch (e) {
        inaccessible++;
        continue;
      }
      if (list) walkRules(list);
    }
    var rect = element.getBoundingClientRect();
    function px(text) {
      var value = parseFloat(text);
      return isFinite(value) ? value : 0;
    }
    var box = {
      width: rect.width, height: rect.height, x: rect.x, y: rect.y,
      contentWidth: Math.max(0, element.clientWidth - px(computedStyle.paddingLeft) - px(computedStyle.paddingRight)),
      contentHeight: Math.max(0, element.clientHeight - px(computedStyle.paddingTop) - px(computedStyle.paddingBottom))
    };
    ['Top', 'Right', 'Bottom', 'Left'].forEach(function (side) {
      box['margin' + side] = computedStyle['margin' + side];
      box['border' + side] = computedStyle['border' + side + 'Width'];
      box['padding' + side] = computedStyle['padding' + side];
    });
    var events = [], accessibility = {tag: element.localName, tabIndex: String(element.tabIndex)};
    if (element.hasAttribute('role')) accessibility.role = element.getAttribute('role');
    if ('disabled' in element) accessibility.disabled = String(element.disabled);
    var attributes = element.attributes || [];
    for (var a = 0; a < attributes.length; a++) {
      var name = attributes[a].name;
      if (/^on/i.test(name)) events.push(name.slice(2));
      if (/^aria-/i.test(name)) accessibility[name] = attributes[a].value;
    }
    return JSON.stringify({
      found: true, tag: element.localName, inline: declarations(element.style), rules: rules,
      computed: declarations(computedStyle), box: box, events: events, accessibility: accessibility,
      inaccessible: inaccessible, rulesLimited: limited
    });
  } catch (error) {
    return JSON.stringify({error: describe(error)});
  }
})()JS") +
         literal(selector) + u')';
}

// Sets one inline declaration on the first match, replacing an earlier inline value of that
// property. The element is looked up again here, as the page may have dropped it since it was
// inspected.
QString inlineStyle(const QString& selector, const QString& property, const QString& value) {
  // setProperty ignores a bad declaration without a word, so CSS.supports is asked first to have
  // an error to report. The answer holds the value read back from the style, which may be written
  // differently from the one passed in.
  return script(R"JS((function (selector, property, value) {
  %DESCRIBE%
  %DOCUMENT%
  try {
    var element = documentQuery(selector);
    if (!element) return JSON.stringify({error: 'Element is no longer available.'});
    if (!(window.CSS && CSS.supports(property, value))) {
      return JSON.stringify({error: 'This CSS declaration is not supported.'});
    }
    element.style.setProperty(property, value);
    return JSON.stringify({applied: element.style.getPropertyValue(property)});
  } catch (error) {
    return JSON.stringify({error: describe(error)});
  }
})()JS") +
         literal(selector) + QStringLiteral(", ") + literal(property) + QStringLiteral(", ") +
         literal(value) + u')';
}

// Lists the page's own address first, then the distinct resource addresses from the performance
// entries, up to 2000 in all. Names longer than 32768 characters are skipped.
QString resourceList() {
  // The address is read before the try block, so the fallback answer can still name the page when
  // reading the entries fails.
  return script(R"JS((function () {
  var here = String(location.href);
  try {
    var list = [here], seen = new Set(list);
    if (window.performance && performance.getEntriesByType) {
      var entries = performance.getEntriesByType('resource');
      for (var i = 0; i < entries.length && list.length < 2000; i++) {
        var name = entries[i].name;
        if (!name || name.length > 32768 || seen.has(name)) continue;
        seen.add(name);
        list.push(name);
      }
    }
    return JSON.stringify(list);
  } catch (e) {
    return JSON.stringify([here]);
  }
})())JS");
}

// Fetches from within the page, so the page's own origin rules decide what can be read. ok means
// that the request and the reading of its text went through, not that the server agreed: a 404
// gives ok: true with status 404. The cut at 200000 counts UTF-16 units, not bytes.
QString loadSource(const QString& url) {
  return script(R"JS((async function (url) {
  %DESCRIBE%
  try {
    var response = await fetch(url);
    var text = await response.text();
    if (text.length > 200000) text = text.slice(0, 200000) + '\n\n/* — truncated at 200 KB — */';
    return JSON.stringify({ok: true, status: response.status, body: text});
  } catch (error) {
    return JSON.stringify({ok: false, error: describe(error)});
  }
})()JS") +
         literal(url) + u')';
}

// Gives local storage, session storage and cookies as lists of name and value pairs. Cookies
// marked HttpOnly are missing, since the browser hides them from scripts. If reading a store fails
// partway, the pairs gathered so far are kept.
QString storage() {
  // Cookies are split at the first equals sign only, so a=b=c gives the name a and the value b=c,
  // and a part without one becomes a name with an empty value. The test for empty text matters
  // because splitting it would still yield one blank cookie.
  return script(R"JS((function () {
  %DOCUMENT%
  function pairs(store) {
    var out = [];
    try {
      for (var i = 0; i < store.length; i++) {
        var key = store.key(i);
        out.push([key, store.getItem(key)]);
      }
    } catch (e) {}
    return out;
  }
  var local = pairs(window.localStorage);
  var session = pairs(window.sessionStorage);
  var cookies = [];
  try {
    var text = documentRead('cookie');
    if (text) {
      text.split(';').forEach(function (part) {
        var at = part.indexOf('=');
        cookies.push(at < 0 ? [part.trim(), ''] : [part.slice(0, at).trim(), part.slice(at + 1)]);
      });
    }
  } catch (e) {}
  return JSON.stringify({local: local, session: session, cookies: cookies});
})())JS");
}

// A missing interface and a failed estimate give the same unsupported answer. Awaiting inside the
// try block is what lets a rejected promise reach the catch.
QString storageEstimate() {
  return script(R"JS((async function () {
  try {
    if (!(navigator.storage && navigator.storage.estimate)) return JSON.stringify({unsupported: true});
    var estimate = await navigator.storage.estimate();
    return JSON.stringify({usage: estimate.usage, quota: estimate.quota});
  } catch (e) {
    return JSON.stringify({unsupported: true});
  }
})())JS");
}

// Answers with phase lengths in milliseconds and, where the engine offers performance.memory, heap
// sizes in bytes. The two are independent: without a navigation entry, supported is false but
// memory may still be there.
QString navigationTiming() {
  // -1 marks a TLS step or load end that has no time, and TimingRead drops negative lengths. The
  // same rule drops dom while DOMContentLoaded is pending, as its end is still 0 then. TLS time is
  // part of TCP time: a connection from 10 to 70 that turns secure at 30 gives tcp 60 and tls 40,
  // so the phases do not add up to the load time.
  return script(R"JS((function () {
  %DESCRIBE%
  try {
    var entry = performance.getEntriesByType ? performance.getEntriesByType('navigation')[0] : undefined;
    var out = {supported: !!entry};
    if (entry) {
      out.timing = {
        dns: entry.domainLookupEnd - entry.domainLookupStart,
        tcp: entry.connectEnd - entry.connectStart,
        tls: entry.secureConnectionStart > 0 ? entry.connectEnd - entry.secureConnectionStart : -1,
        ttfb: entry.responseStart - entry.requestStart,
        download: entry.responseEnd - entry.responseStart,
        dom: entry.domContentLoadedEventEnd - entry.responseEnd,
        load: entry.loadEventEnd > 0 ? entry.loadEventEnd - entry.startTime : -1
      };
    }
    var memory = performance.memory;
    if (memory && typeof memory.usedJSHeapSize === 'number') {
      out.memory = {used: memory.usedJSHeapSize, total: memory.totalJSHeapSize};
    }
    return JSON.stringify(out);
  } catch (error) {
    return JSON.stringify({error: describe(error)});
  }
})())JS");
}

}  // namespace varnel::devtools::page_scripts
