#pragma once

#include "varnel_core/browser_tab.h"
#include "webview_windows/webview_controller.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace varnel::services {
class DownloadNotifier;
}

namespace varnel::browser {

// Takes a tab's page out of the browser as files in the download folder: a PDF print or a PNG of the
// visible view, each saved as a completed download of the tab's privacy, so the downloads list shows it
// and it gets the same safety treatment as a downloaded file. The menu and the agent's tools share it.
class PageCapture {
 public:
  struct Services {
    std::shared_ptr<services::DownloadNotifier> downloads;
    // The download location setting; the tab's privacy picks the private folder beside it.
    QString folderSetting;
    // False once the browser page is gone.
    std::function<bool()> browserAlive;
    // Runs right after the print, before anything is saved; the agent's tools stop a finished task here.
    std::function<void()> afterCapture;
  };

  // Prints the page and saves it as "page_<milliseconds>.pdf" unless named; completes with the save
  // result ("Saved <name> (<n> bytes), download ID <id>.").
  static QCoro::Task<QString> exportPagePdf(BrowserTab tab,
                                            std::shared_ptr<webview_windows::WebviewController> controller,
                                            Services services,
                                            std::optional<QString> fileName = std::nullopt);
  static QCoro::Task<QByteArray> capturePagePng(
      BrowserTab tab, std::shared_ptr<webview_windows::WebviewController> controller);
  // Saves the bytes under the cleaned name as a download of the tab's privacy and completes with the
  // save result, once the saved item is known to be complete and non-empty.
  static QCoro::Task<QString> saveToolBytes(BrowserTab tab, QByteArray bytes, QString name, QString mime,
                                            Services services);

  // A capture failure as the user reads it after "Could not save the PDF: " or "Screenshot failed: ":
  // state failures read "Bad state: " and their sentence, as the download manager passes them on.
  static QString describeFailure(const std::exception& failure);
};

}  // namespace varnel::browser
