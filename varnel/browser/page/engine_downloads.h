#pragma once

#include "foundation/subscription.h"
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
class EngineDownloads {
 public:
  // Told of each download when it is first reported (one held for a question may have finished by then),
  // with the tab, the file's address and the view that reported it.
  using OnStarted = std::function<void(const QString& tabId, const QString& downloadUrl,
                                       const webview_windows::WebviewController* reporter)>;

  EngineDownloads(std::shared_ptr<services::DownloadNotifier> downloads, OnStarted onStarted);
  EngineDownloads(const EngineDownloads&) = delete;
  EngineDownloads& operator=(const EngineDownloads&) = delete;

  void follow(const QString& tabId, bool isPrivate,
              std::shared_ptr<webview_windows::WebviewController> controller);

 private:
  struct Followed {
    std::shared_ptr<webview_windows::WebviewController> controller;
    foundation::Subscription events;
  };

  void observe(const QString& tabId, bool isPrivate,
               const std::weak_ptr<webview_windows::WebviewController>& controller,
               const nlohmann::ordered_json& event);

  std::shared_ptr<services::DownloadNotifier> downloads_;
  OnStarted onStarted_;
  std::map<const webview_windows::WebviewController*, Followed> followed_;
};

}  // namespace varnel::browser
