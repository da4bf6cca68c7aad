/*
 * Builds the JavaScript that tells the browser what lies under a right click or a long press. In
 * the page, the contextmenu listener and the long-press timer both end in post, which has report
 * describe the element and sends that as JSON text through window.VarnelContext. The touch
 * handlers share one timer and one start point: a new touch restarts them, while lifting,
 * cancelling or moving too far stops the timer. On the native side PageMessage::read turns such
 * text into a ContextReport.
 */
#include "varnel/browser/page_bridge_script.h"

namespace varnel::browser {

namespace {

// The order of the tests in report decides the type: a picture inside a link is reported as an
// image, without the link's address. A finger may drift 10 pixels on either axis and still count
// as pressing; at 11 the timer is cancelled.
QString buildSource() {
  // Each arg call fills all markers of the lowest number left, so 550 goes to %1 and then 10 to
  // both %2. Another percent sign followed by a digit in the script would be taken for a marker
  // too.
  return QStringLiteral(R"JS((function () {
  if (window !== window.top) { return; }
  window.VarnelContext = {
    postMessage: function (message) { window.chrome.webview.postMessage(message); }
  };
  if (window.__varnelContextMenuInstalled) { return; }
  window.__varnelContextMenuInstalled = true;
  // An element the page names "title" would stand in for the document's title.
  var titleOf = Object.getOwnPropertyDescriptor(Document.prototype, 'title').get;

  function report(target, x, y) {
    var out = { type: 'page', x: x || 0, y: y || 0 };
    if (!target || !target.tagName) { return out; }
    var tag = target.tagName.toLowerCase();
    if (tag === 'img') {
      out.type = 'image';
      out.imageUrl = target.currentSrc || target.src || '';
      out.url = out.imageUrl;
      out.title = target.alt || '';
      return out;
    }
    if (tag === 'video') {
      out.type = 'video';
      out.url = target.currentSrc || target.src || '';
      out.title = titleOf.call(document) || '';
      return out;
    }
    var link = target.closest ? target.closest('a[href]') : null;
    if (link) {
      out.type = 'link';
      out.url = link.href || '';
      out.title = (link.textContent || '').trim().slice(0, 120);
      return out;
    }
    var selection = String(window.getSelection ? window.getSelection() : '').trim();
    if (selection) {
      out.type = 'text';
      out.selectedText = selection.slice(0, 4000);
      out.url = location.href;
      return out;
    }
    out.url = location.href;
    out.title = titleOf.call(document) || '';
    return out;
  }

  function post(target, x, y) {
    try {
      var context = window.VarnelContext;
      if (context && typeof context.postMessage === 'function') {
        context.postMessage(JSON.stringify(report(target, x, y)));
      }
    } catch (e) {}
  }

  var timer = null, startX = 0, startY = 0, pressed = null;
  function cancel() { if (timer !== null) { clearTimeout(timer); timer = null; } }
  document.addEventListener('touchstart', function (event) {
    var touch = event.touches && event.touches[0];
    startX = touch ? touch.clientX : 0;
    startY = touch ? touch.clientY : 0;
    pressed = event.target;
    cancel();
    timer = setTimeout(function () { timer = null; post(pressed, startX, startY); }, %1);
  }, { passive: true });
  document.addEventListener('touchend', cancel, { passive: true });
  document.addEventListener('touchcancel', cancel, { passive: true });
  document.addEventListener('touchmove', function (event) {
    var touch = event.touches && event.touches[0];
    if (!touch) { return; }
    if (Math.abs(touch.clientX - startX) > %2 || Math.abs(touch.clientY - startY) > %2) { cancel(); }
  }, { passive: true });
  document.addEventListener('contextmenu', function (event) {
    post(event.target, event.clientX, event.clientY);
  }, true);
})();
)JS")
      .arg(PageBridgeScript::kLongPressMs)
      .arg(PageBridgeScript::kLongPressSlopPx);
}

}  // namespace

const QString& PageBridgeScript::source() {
  // Built on the first call, even when threads race for it; later calls return the same string.
  static const QString text = buildSource();
  return text;
}

}  // namespace varnel::browser
