#pragma once

#include <QByteArray>

namespace test {

// Markup naming elements after every property of the document and the window that the app's page
// scripts read, for pages that fight back. In the page's own world a named element takes the place of
// the document's property of that name; in every world it stands in for a value of the window that the
// app has not written yet, and a frame of another origin refuses every write made through its name. A
// form's field stands in for the form's property of the same name, in every world. Nothing of it shows.
inline const QByteArray kClobberingElements = [] {
  // clang-format off
  const char* const documentAndWindowNames[] = {
      "readyState", "body", "head", "title", "documentElement", "doctype", "scrollingElement",
      "querySelector", "querySelectorAll", "getElementById", "createElement", "createTreeWalker", "createRange",
      "styleSheets", "cookie", "contentType", "__varnelReadinessToken", "__varnelAgentNonce",
      "__varnelAgentElements", "__varnelLocalFormNonce", "__varnelLocalFormElements",
      "__varnelLocalFormSnapshots"};
  // clang-format on
  QByteArray markup = "<div style=\"display:none\">";
  for (const char* name : documentAndWindowNames)
    markup += "<img name=\"" + QByteArray(name) + "\" alt=\"\">";
  for (const char* name : {"__varnelScriptSlots", "__varnelAgentAsync"}) {
    markup += "<iframe name=\"" + QByteArray(name) + "\" src=\"data:text/html,frame\"></iframe>";
  }
  return markup +
         "<form class=\"named-form\" id=\"named-form\"><input type=\"hidden\" name=\"id\">"
         "<input type=\"hidden\" name=\"classList\"></form></div>";
}();

}  // namespace test
