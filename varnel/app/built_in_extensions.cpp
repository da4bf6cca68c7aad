#include "varnel/app/built_in_extensions.h"

namespace varnel::app {

namespace {

// Each script runs once when evaluated, and a second run on the same page changes nothing. They run in
// the extensions' world, which shares the document with the page, and so the page's elements: one the page
// names "head" or "getElementById" stands in for the document's property of that name there too, so they
// read the document through its prototype.

// The filter turns every colour the page paints, its text's and its background's alike, but not the
// canvas under a page that paints no background of its own: such a page gets the canvas colour of its
// own colour scheme as its background, which then turns with its text.
const char16_t kNightTintScript[] =
    uR"js((function () {
  var page = Document.prototype;
  if (page.getElementById.call(document, '__varnel_night')) return;
  var read = function (name) { return Object.getOwnPropertyDescriptor(page, name).get.call(document); };
  var root = read('documentElement');
  var paints = function (element) {
    if (!element) return false;
    var look = getComputedStyle(element);
    return look.backgroundColor !== 'rgba(0, 0, 0, 0)' || look.backgroundImage !== 'none';
  };
  var canvas = paints(root) || paints(read('body')) ? '' : ';background:Canvas!important';
  var style = page.createElement.call(document, 'style');
  style.id = '__varnel_night';
  style.textContent =
    'html{filter:invert(1) hue-rotate(180deg)!important' + canvas + '}\n' +
    'img,video,picture,canvas,svg,[style*="background-image"]{filter:invert(1) hue-rotate(180deg)!important}';
  (read('head') || root).appendChild(style);
})();)js";

const char16_t kHighlightLinksScript[] =
    uR"js((function () {
  var page = Document.prototype;
  if (page.getElementById.call(document, '__varnel_links')) return;
  var style = page.createElement.call(document, 'style');
  style.id = '__varnel_links';
  style.textContent =
    'a[href]{outline:2px solid rgba(37,99,235,.55)!important;outline-offset:1px!important;border-radius:2px!important}';
  var read = function (name) { return Object.getOwnPropertyDescriptor(page, name).get.call(document); };
  (read('head') || read('documentElement')).appendChild(style);
})();)js";

const char16_t kAutoplayGuardScript[] =
    uR"js((function () {
  try {
    Document.prototype.querySelectorAll.call(document, 'video, audio').forEach(function (media) {
      try {
        media.autoplay = false;
        if (!media.paused) media.pause();
      } catch (e) {}
    });
  } catch (e) {}
})();)js";

ExtensionManifest builtIn(const QString& id, const char16_t* name, const char16_t* icon,
                          const char16_t* description, const char16_t* script) {
  return ExtensionManifest{
      .id = id,
      .name = QString::fromUtf16(name),
      .version = QStringLiteral("1.0.0"),
      .description = QString::fromUtf16(description),
      .author = QStringLiteral("VARNEL"),
      .icon = QString::fromUtf16(icon),
      .permissions = {ExtensionPermission::allSites},
      .hostPermissions = {QStringLiteral("*")},
      .contentScript = QString::fromUtf16(script),
      .builtIn = true,
  };
}

}  // namespace

const QList<ExtensionManifest>& BuiltInExtensions::manifests() {
  static const QList<ExtensionManifest> all{
      builtIn(kNightTintId, u"Night Tint", u"\U0001F319",
              u"Darkens any page by inverting its colours, so bright sites are easier on the eyes at night. "
              u"Runs only while enabled.",
              kNightTintScript),
      builtIn(kHighlightLinksId, u"Highlight Links", u"\U0001F517",
              u"Outlines every link on the page so clickable text is easy to spot. A small accessibility aid "
              u"that touches nothing else.",
              kHighlightLinksScript),
      builtIn(kAutoplayGuardId, u"Autoplay Guard", u"\u23F8\uFE0F",
              u"Pauses videos and audio that start playing on their own when a page loads. It does not block "
              u"media you start yourself.",
              kAutoplayGuardScript),
  };
  return all;
}

foundation::Time BuiltInExtensions::epoch() {
  return foundation::Time::fromUtc(foundation::CivilTime{.year = 2025, .month = 1, .day = 1});
}

}  // namespace varnel::app
