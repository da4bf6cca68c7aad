/*
 * Turns the download events of the followed views into entries of the download list and decides
 * for each active download whether the engine may keep its file. follow() subscribes to a view,
 * and observe() handles each event: it judges the download, updates the list, then calls the
 * owner's callbacks. The verdict stays in judged_ between events, so that a download is released
 * or asked about once. choose() later applies the user's answer to a download judged runnable.
 */
#include "varnel/browser/page/engine_downloads.h"

#include "foundation/async/spawn.h"
#include "varnel/security/download_safety.h"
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
  // The locked pointer lives until the awaited call ends, so the view cannot be destroyed halfway;
  // with the view already gone this does nothing.
  if (const auto controller = reporter.lock())
    co_await controller->pauseDownload(std::move(engineId), paused);
}

}  // namespace

EngineDownloads::EngineDownloads(std::shared_ptr<services::DownloadNotifier> downloads, OnStarted onStarted,
                                 OnRunnable onRunnable)
    : downloads_(std::move(downloads)),
      onStarted_(std::move(onStarted)),
      onRunnable_(std::move(onRunnable)) {}

void EngineDownloads::follow(const QString& tabId, bool isPrivate,
                             std::shared_ptr<webview_windows::WebviewController> controller) {
  if (!controller || controller->isDisposed()) return;
  // Serves only as a map key. The entry's own shared pointer keeps the view alive, so the address
  // cannot be reused while the entry exists.
  const webview_windows::WebviewController* key = controller.get();
  // Taken before the pointer is moved away below. The event handler holds only this weak one, so
  // the entry in followed_ is the owner and erasing it lets the view go.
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
  // An event that is not an object gives end() too, so the next line drops it together with events
  // that have no kind.
  const auto kind = event.is_object() ? event.find("kind") : event.end();
  if (kind == event.end() || *kind != "download") return;
  const auto download = NativeDownload::fromEvent(tabId, isPrivate, event);
  if (!download) return;
  const QString& id = download->item.id;
  // A download held for a question may be reported first when it has already finished.
  const bool started = !downloads_->manager().itemFor(id);
  bool asks = false;
  bool unchecked = false;
  if (download->item.status == DownloadStatus::active) {
    Judged& judged = judged_[id];
    // Refreshed with every active event, so that choose() later reaches the view that reported
    // last.
    judged.engineId = download->engineId;
    judged.reporter = controller;
    // A verdict is final. For example, a plain name without first bytes stays unjudged, a later
    // event with a deciding head makes it kept and releases it once, and further events skip this
    // block.
    if (judged.judgement == Judgement::unjudged) {
      judged.judgement = judge(*download);
      if (judged.judgement == Judgement::kept) keepInEngine(judged);
      asks = judged.judgement == Judgement::runnable;
    }
    unchecked = judged.judgement == Judgement::unjudged;
  } else {
    // From here on choose() does nothing for this download.
    judged_.erase(id);
  }
  services::DownloadManager::EnginePause pause;
  // Once all bytes are transferred the function stays empty, as there is nothing left to pause.
  if (!download->transferred) {
    pause = [controller, engineId = download->engineId](bool paused) {
      return pauseInEngine(controller, engineId, paused);
    };
  }
  downloads_->manager().observeNativeDownload(
      download->item,
      [controller, engineId = download->engineId] { return cancelInEngine(controller, engineId); },
      std::move(pause));
  downloads_->manager().awaitCheck(id, unchecked);
  // The view pointer may be null and is guaranteed only for the length of this call.
  if (started) onStarted_(tabId, download->item.url, controller.lock().get());
  if (!asks) return;
  // Marked before the callback runs: if that calls choose() at once, the mark choose() clears is
  // not set again afterwards.
  downloads_->manager().awaitChoice(id, true);
  onRunnable_(id, download->item.url, download->item.fileName);
}

EngineDownloads::Judgement EngineDownloads::judge(const NativeDownload& download) {
  const DownloadItem& item = download.item;
  // Name and type come first because they need no bytes: a listed file is runnable from its first
  // event.
  if (security::DownloadSafety::listedAsRunnable(item.fileName, item.mimeType)) return Judgement::runnable;
  if (!download.head) return Judgement::unjudged;
  const QByteArray& head = *download.head;
  if (security::DownloadSafety::runnableHeader(head)) return Judgement::runnable;
  // The head grows as the bytes arrive: a few may already settle it, and all of a short file does.
  const bool whole = download.transferred || head.size() >= security::DownloadSafety::kHeadSize;
  // A transferred file whose head is shorter than kHeadSize is whole and therefore kept; the same
  // head in mid-transfer stays unjudged unless headerDecides() accepts it.
  return whole || security::DownloadSafety::headerDecides(head) ? Judgement::kept : Judgement::unjudged;
}

void EngineDownloads::keepInEngine(const Judged& judged) {
  if (const auto controller = judged.reporter.lock())
    foundation::spawn(controller->keepDownload(judged.engineId), QStringLiteral("Keeping a download"));
}

void EngineDownloads::choose(const QString& downloadId, bool keep) {
  const auto found = judged_.find(downloadId);
  // Drops a repeated answer, and one that comes after the download has ended.
  if (found == judged_.end() || found->second.judgement != Judgement::runnable) return;
  if (!keep) {
    // Removed before the cancel starts, so a second answer finds nothing to act on.
    judged_.erase(found);
    foundation::spawn(downloads_->cancel(downloadId), QStringLiteral("Cancelling a download"));
    return;
  }
  // Set first, so that later events neither judge the file again nor repeat the question; then the
  // list's mark is cleared and the engine is told to keep the file.
  found->second.judgement = Judgement::kept;
  downloads_->manager().awaitChoice(downloadId, false);
  keepInEngine(found->second);
}

}  // namespace varnel::browser
