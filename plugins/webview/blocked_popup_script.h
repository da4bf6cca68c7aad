#pragma once

#include <QWebEngineScript>

namespace plugins::webview {

// Makes window.open answer null to a page that opens a window without the user's click or key, as it
// answers wherever pop-ups are blocked. The view never opens a window of its own: the app opens what it
// lets through as a tab of its own, so the window the engine hands back belongs to no page anyone sees,
// and a page told of one would take its pop-up for shown. Runs in the page's world of every frame, before
// the page's own scripts, with what it relies on taken before the page can change it.
QWebEngineScript blockedPopupScript();

}  // namespace plugins::webview
