#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineScript>

#include <optional>

namespace plugins::webview {

// Makes window.open answer null to a page that opens a window without the user's click or key, as it
// answers wherever pop-ups are blocked. The view never opens a window of its own: the app opens what it
// lets through as a tab of its own, so the window the engine hands back belongs to no page anyone sees,
// and a page told of one would take its pop-up for shown. Runs in the page's world of every frame, before
// the page's own scripts, with what it relies on taken before the page can change it.
//
// Where the engine itself refuses such a window (see WebviewPage::allowPopupsFrom), the script tells the
// view of the address in a console line, so the app still hears of the pop-up it blocked. The line
// carries a secret of this script's, which only the script's own closure holds, so a page cannot write
// one itself; and it names the site of the frame's top page, so that a line that comes once the page has
// gone (a window.open as it is left) is not taken for one of the page that came next.
class BlockedPopupScript {
 public:
  BlockedPopupScript();

  QWebEngineScript script() const;
  // The address a console line of the script tells of, if it is one and came from a page of the site
  // `shown` is on.
  std::optional<QUrl> readLine(const QString& consoleLine, const QUrl& shown) const;

 private:
  // What every line of the script begins with, its secret included.
  QString linePrefix_;
};

}  // namespace plugins::webview
