#include "varnel/browser/page/engine_downloads.h"

#include "varnel/browser/native_download.h"
#include "varnel/services/download_notifier.h"

namespace varnel::browser {

namespace {

QCoro::Task<void> cancelInEngine(std::weak_ptr<webview_windows::WebviewController> reporter,
                                 QString engineId) {
  // Gone only once its events ended, and with them every download it reported.
  if (const auto controller = reporter.lock()) co_await controller->cancelDownload(std::move(engineId));
}

QCoro::Task<void> pauseInEngine(std::weak_ptr<webview_windows::WebviewController> reporter, QString engineId,
                                bool paused) {
  if (const auto controller = reporter.lock())
    co_await controller->pauseDownload(std::move(engineId), paused);
}

}  // namespace

EngineDownloads::EngineDownloads(std::shared_ptr<services::DownloadNotifier> downloads, OnStarted onStarted)
    : downloads_(std::move(downloads)), onStarted_(std::move(onStarted)) {}

void EngineDownloads::follow(const QString& tabId, bool isPrivate,
                             std::shared_ptr<webview_windows::WebviewController> controller) {
  if (!controller || controller->isDisposed()) return;
  const webview_windows::WebviewController* key = controller.get();
  const std::weak_ptr<webview_windows::WebviewController> weak = controller;
  Followed& followed = followed_[key];
  followed.controller = std::move(controller);
  followed.events = followed.controller->browserEvents().listen(
      [this, tabId, isPrivate, weak](const nlohmann::ordered_json& event) {
        observe(tabId, isPrivate, weak, event);
      },
      {}, [this, key] { followed_.erase(key); });
}

void EngineDownloads::observe(const QString& tabId, bool isPrivate,
                              const std::weak_ptr<webview_windows::WebviewController>& controller,
                              const nlohmann::ordered_json& event) {
  const auto kind = event.is_object() ? event.find("kind") : event.end();
  if (kind == event.end() || *kind != "download") return;
  const auto download = NativeDownload::fromEvent(tabId, isPrivate, event);
  if (!download) return;
  // A download held for a question may be reported first when it has already finished.
  const bool started = !downloads_->manager().itemFor(download->item.id);
  downloads_->manager().observeNativeDownload(
      download->item,
      [controller, engineId = download->engineId] { return cancelInEngine(controller, engineId); },
      [controller, engineId = download->engineId](bool paused) {
        return pauseInEngine(controller, engineId, paused);
      });
  if (started) onStarted_(tabId, download->item.url, controller.lock().get());
}

}  // namespace varnel::browser
