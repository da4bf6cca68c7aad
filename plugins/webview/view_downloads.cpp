#include "plugins/webview/view_downloads.h"

#include "foundation/url.h"
#include "plugins/webview/download_state.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace plugins::webview {

namespace {

using engine::EncodableMap;
using engine::EncodableValue;

EncodableValue key(const char* name) { return EncodableValue(name); }

}  // namespace

ViewDownloads::ViewDownloads(std::shared_ptr<QWebEngineProfile> profile, std::shared_ptr<ViewEvents> events,
                             std::shared_ptr<DownloadPaths> paths)
    : profile_(std::move(profile)), events_(std::move(events)), paths_(std::move(paths)) {}

ViewDownloads::~ViewDownloads() {
  for (const Running& running : std::as_const(running_)) paths_->release(running.path);
}

void ViewDownloads::take(QWebEngineDownloadRequest* download, bool held) {
  const QString folder = directory_.isEmpty() ? download->downloadDirectory() : directory_;
  const QString path = paths_->claim(folder, download->suggestedFileName());
  const QString written = held ? paths_->holdingPath() : path;
  // Left unaccepted, the engine drops the download.
  if (path.isEmpty() || written.isEmpty()) {
    paths_->release(path);
    return;
  }
  Running& running = running_[download->id()];
  running = Running{download, QUuid::createUuid().toString(QUuid::WithoutBraces), path, written, held, held};
  start(download, running);
}

bool ViewDownloads::takeAgain(QWebEngineDownloadRequest* download) {
  // The engine numbers downloads per profile.
  if (download->parent() != profile_.get()) return false;
  const auto found = running_.find(download->id());
  if (found == running_.end()) return false;
  if (found->request == download) return true;
  // The engine no longer reports through the request it replaced; it stays the engine's to delete.
  if (found->request) found->request->disconnect(this);
  found->request = download;
  start(download, *found);
  return true;
}

void ViewDownloads::start(QWebEngineDownloadRequest* download, Running& running) {
  const QFileInfo target(running.written);
  download->setDownloadDirectory(target.absolutePath());
  download->setDownloadFileName(target.fileName());
  const quint32 id = download->id();
  connect(download, &QWebEngineDownloadRequest::stateChanged, this, [this, id] { changed(id, false); });
  connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this,
          [this, id] { changed(id, true); });
  download->accept();
  if (running.held) {
    download->pause();
  } else {
    report(running);
  }
}

std::optional<ViewDownloads::Described> ViewDownloads::describeHeld(quint32 id) const {
  const auto found = running_.find(id);
  if (found == running_.end() || !found->held || !found->request) return std::nullopt;
  return Described{found->request->url().toString(QUrl::FullyEncoded), QFileInfo(found->path).fileName(),
                   found->request->mimeType()};
}

void ViewDownloads::release(quint32 id) {
  const auto found = running_.find(id);
  if (found == running_.end() || !found->held) return;
  found->held = false;
  if (found->request && found->request->isPaused()) found->request->resume();
  changed(id, false);
}

void ViewDownloads::discard(quint32 id) {
  const auto found = running_.find(id);
  if (found == running_.end()) return;
  const QPointer<QWebEngineDownloadRequest> request = found->request;
  if (request) {
    request->disconnect(this);
    if (request->state() == QWebEngineDownloadRequest::DownloadCompleted) {
      // Finished before anyone agreed to it: the file was never wanted.
      QFile::remove(found->written);
    } else if (request->state() == QWebEngineDownloadRequest::DownloadInterrupted) {
      dropPartialFile(*found);
    } else if (!request->isFinished()) {
      request->cancel();
    }
  }
  forget(id);
}

void ViewDownloads::discardHeld() {
  QList<quint32> held;
  for (auto it = running_.cbegin(); it != running_.cend(); ++it) {
    if (it->held) held.append(it.key());
  }
  for (const quint32 id : held) discard(id);
}

bool ViewDownloads::answer(const engine::MethodCall& call, const engine::MethodResult& result) {
  if (call.method == u"setDownloadDirectory") {
    if (const QString* folder = call.arguments.asString()) directory_ = *folder;
  } else if (call.method == u"cancelDownload") {
    if (QWebEngineDownloadRequest* download = unheld(call.arguments)) download->cancel();
  } else if (call.method == u"pauseDownload") {
    if (QWebEngineDownloadRequest* download = unheld(call.arguments)) download->pause();
  } else if (call.method == u"resumeDownload") {
    if (QWebEngineDownloadRequest* download = unheld(call.arguments)) download->resume();
  } else {
    return false;
  }
  result.success();
  return true;
}

QWebEngineDownloadRequest* ViewDownloads::unheld(const EncodableValue& tag) const {
  const QString* text = tag.asString();
  if (!text) return nullptr;
  const auto found = std::find_if(running_.cbegin(), running_.cend(),
                                  [text](const Running& running) { return running.tag == *text; });
  if (found == running_.cend() || found->held || !found->request || found->request->isFinished()) {
    return nullptr;
  }
  return found->request;
}

void ViewDownloads::changed(quint32 id, bool progressOnly) {
  const auto found = running_.find(id);
  if (found == running_.end()) return;
  if (found->held) {
    // A held download is answered for before it ends: what it did meanwhile is told on release.
    return;
  }
  if (progressOnly && QDateTime::currentMSecsSinceEpoch() - found->lastReportMs < kProgressReportIntervalMs) {
    return;
  }
  putInPlace(*found, *paths_);
  report(*found);
  // An interrupted download is not finished to the engine, which could pick it up again; here it ends.
  const bool interrupted =
      found->request && found->request->state() == QWebEngineDownloadRequest::DownloadInterrupted;
  if (interrupted) dropPartialFile(*found);
  if (interrupted || found->lost || !found->request || found->request->isFinished()) forget(id);
}

void ViewDownloads::putInPlace(Running& running, DownloadPaths& paths) {
  if (!running.staged || !running.request ||
      running.request->state() != QWebEngineDownloadRequest::DownloadCompleted) {
    return;
  }
  running.staged = false;
  const QString placed = paths.moveIntoPlace(running.written, running.path);
  running.lost = placed.isEmpty();
  if (!running.lost) running.path = placed;
}

void ViewDownloads::dropPartialFile(const Running& running) {
  // A link there is removed itself, never what it points to.
  QFile::remove(running.written + DownloadPaths::kPartialSuffix);
}

void ViewDownloads::report(Running& running) {
  running.lastReportMs = QDateTime::currentMSecsSinceEpoch();
  QWebEngineDownloadRequest* download = running.request;
  if (!download) return;
  // The engine's own name where it writes in place: it may have numbered it to pass a file of its own.
  const QString path = running.written == running.path
                           ? QDir(download->downloadDirectory()).filePath(download->downloadFileName())
                           : running.path;
  EncodableMap event{
      {key("kind"), key("download")},
      {key("id"), running.tag},
      {key("path"), path},
      {key("url"), foundation::encodedUrlText(download->url())},
  };
  if (!download->mimeType().isEmpty()) event.insert(key("mime"), download->mimeType());
  const ProtocolDownloadState state =
      running.lost ? ProtocolDownloadState::failedOrCancelled : protocolDownloadState(download->state());
  event.insert(key("state"), static_cast<int>(state));
  const QString reason = protocolFailureReason(download->state(), download->interruptReason());
  if (!reason.isEmpty()) event.insert(key("reason"), reason);
  event.insert(key("received"), EncodableValue(std::max<qint64>(download->receivedBytes(), 0)));
  event.insert(key("total"), EncodableValue(std::max<qint64>(download->totalBytes(), 0)));
  events_->sendBrowserEvent(std::move(event));
}

void ViewDownloads::forget(quint32 id) {
  paths_->release(running_.take(id).path);
  if (running_.isEmpty()) emit allFinished();
}

}  // namespace plugins::webview
