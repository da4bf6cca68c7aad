#pragma once

#include "foundation/subscription.h"
#include "varnel/browser/native_download.h"
#include "webview_windows/webview_controller.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace varnel::services {
class DownloadNotifier;
}

namespace varnel::browser {

// Mirrors the downloads the web engine runs for the tabs' views in the download list. A download
// belongs to the browser profile, not to the page it started on: it goes on when its tab closes or
// goes Home. So each view is followed from its creation until its events end, which is after its last
// download has, and a cancel, pause or resume goes to the view that reported the download, whether or
// not a tab still shows it.
//
// The views keep a download only on the word of this mirror (WebviewController::askBeforeKeeping), which
// gives it once the download's name, declared type and first bytes show that it runs no code. A file that
// can run code waits, marked so in the list, for the user's choice: nothing of it is in the download
// folder until they keep it, and their Cancel removes it.
class EngineDownloads {
 public:
  // Told of each download when it is first reported (one held for a question may have finished by then),
  // with the tab, the file's address and the view that reported it.
  using OnStarted = std::function<void(const QString& tabId, const QString& downloadUrl,
                                       const webview_windows::WebviewController* reporter)>;
  // Told once of each download whose file can run code, by its id in the download list: the user's answer
  // goes to choose().
  using OnRunnable =
      std::function<void(const QString& downloadId, const QString& downloadUrl, const QString& fileName)>;

  EngineDownloads(std::shared_ptr<services::DownloadNotifier> downloads, OnStarted onStarted,
                  OnRunnable onRunnable);
  EngineDownloads(const EngineDownloads&) = delete;
  EngineDownloads& operator=(const EngineDownloads&) = delete;

  void follow(const QString& tabId, bool isPrivate,
              std::shared_ptr<webview_windows::WebviewController> controller);
  // The user keeps the file of a download that can run code (true), or it is cancelled and removed.
  // Nothing for a download that no longer waits.
  void choose(const QString& downloadId, bool keep);

 private:
  struct Followed {
    std::shared_ptr<webview_windows::WebviewController> controller;
    foundation::Subscription events;
  };

  enum class Judgement {
    // Until its first bytes settle it, unless its name or type already runs code.
    unjudged,
    kept,
    // The user is asked.
    runnable,
  };

  struct Judged {
    Judgement judgement = Judgement::unjudged;
    QString engineId;
    std::weak_ptr<webview_windows::WebviewController> reporter;
  };

  // What a download still unjudged is now, from its event.
  static Judgement judge(const NativeDownload& download);
  static void keepInEngine(const Judged& judged);

  void observe(const QString& tabId, bool isPrivate,
               const std::weak_ptr<webview_windows::WebviewController>& controller,
               const nlohmann::ordered_json& event);

  std::shared_ptr<services::DownloadNotifier> downloads_;
  OnStarted onStarted_;
  OnRunnable onRunnable_;
  std::map<const webview_windows::WebviewController*, Followed> followed_;
  // The running downloads, by their id in the list.
  std::map<QString, Judged> judged_;
};

}  // namespace varnel::browser
