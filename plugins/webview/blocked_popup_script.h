#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineScript>

#include <optional>

namespace plugins::webview {

// Makes window.open answer null to a page that opens a window without the user's click or key, as it
// answers wherever pop-ups are blocked. The view never opens a window of its own: the app opens what it
// lets through as a tab of its own, so the window the engine hands back belongs to no page anyone sees,
// and a page told of one would take its pop-up for shown. Where the engine itself refuses such a window
// (see WebviewPage::allowPopupsFrom), the script tells the view of the address in a console line
// (blockedPopupAddress), so the app still hears of the pop-up it blocked. Runs in the page's world of
// every frame, before the page's own scripts, with what it relies on taken before the page can change it.
// A page that writes such a line itself tells of a pop-up it could have asked for with window.open.
QWebEngineScript blockedPopupScript();

// The address a console line of the script above tells of, if it is one.
std::optional<QUrl> blockedPopupAddress(const QString& consoleLine);

}  // namespace plugins::webview
