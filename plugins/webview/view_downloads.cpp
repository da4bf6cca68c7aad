/*
 * Keeps one Running record per download, keyed by the engine's number, and carries it from take
 * through start to forget. The engine's signals lead to changed, which moves a finished file into
 * place, reports it and drops the record once it has ended. Downloads that are held or await the
 * app's word are written to a holding path first, and release or keep lets them go on to their own
 * name. The app's calls arrive in answer and name a download by its tag, which is looked up among
 * the records.
 */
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
  // Disconnecting before the cancel matters: the state change would otherwise reach changed, which
  // removes the record from running_ while this loop walks it. Downloads that do not await the
  // app's word are left to the engine, and only their claim on the name is given up.
  for (const Running& running : std::as_const(running_)) {
    // What the app never kept was never the user's: it goes, whatever the engine does with it now.
    if (running.awaitsKeep) {
      if (running.request && !running.request->isFinished()) {
        running.request->disconnect(this);
        running.request->cancel();
      }
      QFile::remove(running.written);
      dropPartialFile(running);
    }
    paths_->release(running.path);
  }
}

void ViewDownloads::take(QWebEngineDownloadRequest* download, bool held) {
  const QString folder = directory_.isEmpty() ? download->downloadDirectory() : directory_;
  const QString path = paths_->claim(folder, download->suggestedFileName());
  const bool staged = held || askBeforeKeeping_;
  const QString written = staged ? paths_->holdingPath() : path;
  // Left unaccepted, the engine drops the download.
  if (path.isEmpty() || written.isEmpty()) {
    // The name may have been claimed although no holding path was to be had, so it is given back
    // here.
    paths_->release(path);
    return;
  }
  Running& running = running_[download->id()];
  running =
      Running{download, QUuid::createUuid().toString(QUuid::WithoutBraces), path, written, held, staged};
  // Fixed for this download now: a later "askBeforeKeeping" affects only the downloads taken after
  // it.
  running.awaitsKeep = askBeforeKeeping_;
  start(download, running);
}

bool ViewDownloads::takeAgain(QWebEngineDownloadRequest* download) {
  // The engine numbers downloads per profile.
  if (download->parent() != profile_.get()) return false;
  const auto found = running_.find(download->id());
  if (found == running_.end()) return false;
  // The same request handed in twice is already connected; starting it again would double each
  // signal.
  if (found->request == download) return true;
  // The engine no longer reports through the request it replaced; it stays the engine's to delete.
  if (found->request) found->request->disconnect(this);
  found->request = download;
  start(download, *found);
  return true;
}

void ViewDownloads::start(QWebEngineDownloadRequest* download, Running& running) {
  const QFileInfo target(running.written);
  // Taken from the written path, which may be in the holding folder, and set before accept, which
  // starts the transfer with them.
  download->setDownloadDirectory(target.absolutePath());
  download->setDownloadFileName(target.fileName());
  // The handlers capture the number and not the record, as a reference into the hash does not
  // survive its changes. changed looks the number up anew and ignores one already forgotten.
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
  // The name comes from path, not from written, which for a held download is a file in the holding
  // folder.
  return Described{found->request->url().toString(QUrl::FullyEncoded), QFileInfo(found->path).fileName(),
                   found->request->mimeType()};
}

void ViewDownloads::release(quint32 id) {
  const auto found = running_.find(id);
  if (found == running_.end() || !found->held) return;
  // Cleared first, because changed ignores a held download. The call to changed below then tells
  // what happened meanwhile: one that completed while held is moved, reported and forgotten at
  // once, unless it still awaits the app's word.
  found->held = false;
  if (found->request && found->request->isPaused()) found->request->resume();
  changed(id, false);
}

void ViewDownloads::discard(quint32 id) {
  const auto found = running_.find(id);
  if (found == running_.end()) return;
  const QPointer<QWebEngineDownloadRequest> request = found->request;
  if (request) {
    // Without the disconnect, the cancel below would come back through changed and report a
    // download that is meant to vanish silently.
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
  // discard removes entries from running_, so the ids are gathered before the first one goes.
  QList<quint32> held;
  for (auto it = running_.cbegin(); it != running_.cend(); ++it) {
    if (it->held) held.append(it.key());
  }
  for (const quint32 id : held) discard(id);
}

bool ViewDownloads::answer(const engine::MethodCall& call, const engine::MethodResult& result) {
  if (call.method == u"setDownloadDirectory") {
    // An argument that is not text leaves the folder as it was, and the call still succeeds.
    if (const QString* folder = call.arguments.asString()) directory_ = *folder;
  } else if (call.method == u"askBeforeKeeping") {
    askBeforeKeeping_ = call.arguments.toBool() == true;
  } else if (call.method == u"keepDownload") {
    if (const std::optional<quint32> id = reported(call.arguments)) keep(*id);
  } else if (call.method == u"cancelDownload") {
    if (const std::optional<quint32> id = reported(call.arguments)) cancel(*id);
  } else if (call.method == u"pauseDownload") {
    if (QWebEngineDownloadRequest* download = unheld(call.arguments)) download->pause();
  } else if (call.method == u"resumeDownload") {
    if (QWebEngineDownloadRequest* download = unheld(call.arguments)) download->resume();
  } else {
    // The result is left untouched, so the caller can pass the call on to another handler.
    return false;
  }
  result.success();
  return true;
}

std::optional<quint32> ViewDownloads::reported(const EncodableValue& tag) const {
  const QString* text = tag.asString();
  if (!text) return std::nullopt;
  // The records are keyed by the engine's number while the app knows only the tag, hence the
  // search. A held download does not match, since its tag has not been told to the app yet.
  for (auto it = running_.cbegin(); it != running_.cend(); ++it) {
    if (it->tag == *text && !it->held) return it.key();
  }
  return std::nullopt;
}

void ViewDownloads::keep(quint32 id) {
  // The number must be that of a record, as reported ensures: indexing the hash with an unknown
  // one would insert an empty record.
  Running& running = running_[id];
  if (!running.awaitsKeep) return;
  // Cleared before putInPlace, which refuses a download that still awaits the app's word. One
  // still in transfer needs no more than this: changed moves it when it completes.
  running.awaitsKeep = false;
  if (!running.request || !running.request->isFinished()) return;
  putInPlace(running, *paths_);
  report(running);
  forget(id);
}

void ViewDownloads::cancel(quint32 id) {
  Running& running = running_[id];
  if (running.request && !running.request->isFinished()) {
    // Its end is reported as the engine tells of it.
    running.request->cancel();
    return;
  }
  if (!waitsToBeKept(running)) return;
  QFile::remove(running.written);
  // Makes report send the failed or cancelled state, although to the engine the download
  // completed.
  running.lost = true;
  report(running);
  forget(id);
}

bool ViewDownloads::waitsToBeKept(const Running& running) {
  return running.awaitsKeep && !running.lost && running.request &&
         running.request->state() == QWebEngineDownloadRequest::DownloadCompleted;
}

// With 1000 bytes received and none told, this sends 1000 and sets headSent to 1000. At 6000
// received, wanted is capped at 4096, so 4096 bytes are sent from the start of the file and
// headWhole ends it. A file of 1500 bytes never reaches the cap; its head counts as whole once it
// is read after completion.
std::optional<QString> ViewDownloads::headOf(Running& running) {
  if (running.headWhole || !running.request) return std::nullopt;
  const bool completed = running.request->state() == QWebEngineDownloadRequest::DownloadCompleted;
  const qint64 wanted = std::min(kHeadSize, std::max<qint64>(running.request->receivedBytes(), 0));
  if (!completed && wanted <= running.headSent) return std::nullopt;
  // The engine writes under the partial name until the download completes.
  QFile file(completed ? running.written : running.written + DownloadPaths::kPartialSuffix);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray head = file.read(completed ? kHeadSize : wanted);
  // What the engine counted may not all be written yet: a later report sends it.
  if (!completed && head.size() <= running.headSent) return std::nullopt;
  running.headSent = head.size();
  running.headWhole = completed || head.size() == kHeadSize;
  return QString::fromLatin1(head.toBase64());
}

QWebEngineDownloadRequest* ViewDownloads::unheld(const EncodableValue& tag) const {
  const QString* text = tag.asString();
  if (!text) return nullptr;
  const auto found = std::find_if(running_.cbegin(), running_.cend(),
                                  [text](const Running& running) { return running.tag == *text; });
  // A finished download has nothing left to pause or resume, so it counts as not found here.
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
  // Each first byte may decide whether the app keeps the file: until all of them are told, every bit of
  // progress is.
  if (progressOnly && found->headWhole &&
      QDateTime::currentMSecsSinceEpoch() - found->lastReportMs < kProgressReportIntervalMs) {
    // With a last report at 1000 ms, progress at 1100 ms is dropped and progress at 1250 ms goes
    // out. State changes are not held back by the interval.
    return;
  }
  // Moved before the report, so that the event carries the final path or the failure to get there.
  putInPlace(*found, *paths_);
  report(*found);
  // An interrupted download is not finished to the engine, which could pick it up again; here it ends.
  const bool interrupted =
      found->request && found->request->state() == QWebEngineDownloadRequest::DownloadInterrupted;
  // Dropped only after the report, since headOf may still read the first bytes from the partial
  // file.
  if (interrupted) dropPartialFile(*found);
  const bool ended = !found->request || (found->request->isFinished() && !waitsToBeKept(*found));
  // Comes last because forget removes the record that found points to.
  if (interrupted || found->lost || ended) forget(id);
}

void ViewDownloads::putInPlace(Running& running, DownloadPaths& paths) {
  if (!running.staged || running.awaitsKeep || !running.request ||
      running.request->state() != QWebEngineDownloadRequest::DownloadCompleted) {
    return;
  }
  // Cleared before the move, so the file is moved at most once, whether or not that succeeds.
  running.staged = false;
  const QString placed = paths.moveIntoPlace(running.written, running.path);
  // An empty result means the move failed. The record then keeps its earlier path, and report
  // sends the failure in place of the engine's completed state.
  running.lost = placed.isEmpty();
  if (!running.lost) running.path = placed;
}

void ViewDownloads::dropPartialFile(const Running& running) {
  // A link there is removed itself, never what it points to.
  QFile::remove(running.written + DownloadPaths::kPartialSuffix);
}

void ViewDownloads::report(Running& running) {
  // Set for state changes too, so the next plain progress report waits its interval from the
  // latest event of either kind.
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
  // The engine's state is overruled twice: a lost file counts as failed although its transfer
  // completed, and one waiting to be kept still counts as running.
  ProtocolDownloadState state =
      running.lost ? ProtocolDownloadState::failedOrCancelled : protocolDownloadState(download->state());
  if (waitsToBeKept(running)) {
    state = ProtocolDownloadState::running;
    // All there and waiting only for the app's word: there is no transfer left to pause.
    event.insert(key("transferred"), EncodableValue(true));
  }
  event.insert(key("state"), static_cast<int>(state));
  if (const std::optional<QString> head = headOf(running)) event.insert(key("head"), *head);
  const QString reason = protocolFailureReason(download->state(), download->interruptReason());
  if (!reason.isEmpty()) event.insert(key("reason"), reason);
  event.insert(key("received"), EncodableValue(std::max<qint64>(download->receivedBytes(), 0)));
  // The engine gives -1 while the size is unknown; the app gets 0 then.
  event.insert(key("total"), EncodableValue(std::max<qint64>(download->totalBytes(), 0)));
  events_->sendBrowserEvent(std::move(event));
}

void ViewDownloads::forget(quint32 id) {
  // take removes the record and returns it, so references to it are dead from here on, and its
  // name is free to be claimed again.
  paths_->release(running_.take(id).path);
  if (running_.isEmpty()) emit allFinished();
}

}  // namespace plugins::webview
