/*
 * Carries a download from request to finished file. start creates the record, reserves a target
 * and launches transfer, which runs receive and then cleans up through finishTransfer. receive
 * streams the body into a part file and renames it once complete; failures travel as exceptions
 * and become the record's status at the end. The coroutines share one Transfer, and must test its
 * alive token after a wait before they touch the manager's members.
 */
#include "foundation/async/spawn.h"
#include "foundation/http/http_error.h"
#include "varnel/services/download_errors.h"
#include "varnel/services/download_exchange.h"
#include "varnel/services/download_files.h"
#include "varnel/services/download_manager.h"
#include "varnel/services/download_texts.h"

#include <QFile>

#include <filesystem>

namespace varnel::services {

namespace {

using foundation::http::FailureKind;
using foundation::http::HttpError;

// Cancelling travels as an HttpError of this kind, which finishTransfer records as cancelled
// rather than failed.
[[noreturn]] void failCancelled() { throw HttpError(FailureKind::Cancelled); }

// Header names ignore case in HTTP, so "cookie" counts as well. The answer shapes the error text
// of a failed transfer.
bool carriesCookie(const DownloadHeaders& headers) {
  for (auto it = headers.begin(); it != headers.end(); ++it) {
    if (it.key().compare(QStringLiteral("Cookie"), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

}  // namespace

// One transfer's own state; it outlives the manager when the program ends mid-transfer.
struct DownloadManager::Transfer {
  QString id;
  QString fileName;
  QString type;
  DownloadRequest request;
  // Reserved through uniquePath in start and released in finishTransfer, even if the file ends up
  // under another name.
  QString target;
  QString part;
  // Shared with cancelTokens_, so a cancel made through the manager is seen by the running
  // coroutine.
  std::shared_ptr<DownloadCancelToken> token;
  std::unique_ptr<foundation::http::HttpClient> client;
  // A second reservation, set when the final path is chosen anew at the end. It is emptied once
  // released.
  std::optional<QString> reservedFinal;
  foundation::async::LifetimeToken alive;
};

// Target "/d/a.zip" and id "7" give "/d/a.zip.7.part". The id keeps the part files of different
// downloads apart.
QString DownloadManager::partPath(const QString& target, const QString& id) {
  return target + u'.' + id + QStringLiteral(".part");
}

void DownloadManager::cleanupPart(const QString& path) { DownloadFiles::removeFile(path); }

// Returns the id as soon as the transfer is launched, not when it ends. A bad scheme, a dismissed
// question or a closed manager throws before a record exists; a failure to find a free target
// leaves a failed record and throws too.
QCoro::Task<QString> DownloadManager::start(QString folder, DownloadRequest request, bool askWhereToSave,
                                            AskLocation onAskLocation) {
  const auto alive = life_.token();
  if (!supportsScheme(request.url)) {
    throw UnsupportedDownloadError(
        QStringLiteral("Select a webpage HTTP or HTTPS download link. Blob downloads must be saved from "
                       "their source page."));
  }
  const QString id = newId();
  const QString name = resolveFileName(request);
  const QString type = request.mimeType.value_or(detectMimeType(name));
  if (askWhereToSave) {
    // If a question is wanted but no callback was given, chosen stays empty and the download
    // counts as cancelled by the user.
    std::optional<QString> chosen;
    if (onAskLocation) chosen = co_await onAskLocation(name);
    if (!alive) throw foundation::StateError(DownloadTexts::kClosed);
    if (!chosen) throw DownloadCancelledByUser();
    folder = *chosen;
  }
  folder = co_await usableFolder(folder, request.isPrivate);
  if (!alive) throw foundation::StateError(DownloadTexts::kClosed);

  DownloadItem item;
  item.id = id;
  item.url = request.url;
  item.fileName = name;
  item.status = DownloadStatus::pending;
  item.mimeType = type;
  item.totalBytes = request.totalBytes;
  item.createdAt = foundation::Time::now();
  item.isPrivate = request.isPrivate;
  upsert(item);

  QString target;
  try {
    target = uniquePath(folder, name);
  } catch (const std::exception& error) {
    // Left pending, the record would read "Starting" until the next start of the program.
    DownloadItemChanges changes;
    changes.status = DownloadStatus::failed;
    changes.errorMessage = describeError(error);
    upsert(item.copyWith(changes));
    foundation::spawn(persist(), QStringLiteral("Storing the downloads"));
    throw;
  }
  // Stored while it runs, so that after a crash the next start finds it and removes its leftovers.
  foundation::spawn(persist(), QStringLiteral("Storing the downloads"));

  // Shared ownership, because the transfer goes on after start has returned and its frame is gone.
  auto run = std::make_shared<Transfer>();
  run->id = id;
  run->fileName = name;
  run->type = type;
  run->request = std::move(request);
  run->target = target;
  run->part = partPath(target, id);
  run->token = std::make_shared<DownloadCancelToken>();
  run->client = std::make_unique<foundation::http::HttpClient>();
  run->alive = alive;
  // Registered before the launch, since the transfer may run at once: an entry added after
  // finishTransfer would stay behind.
  cancelTokens_.insert(id, run->token);
  foundation::spawn(transfer(run), QStringLiteral("A download"));
  co_return id;
}

QCoro::Task<void> DownloadManager::transfer(std::shared_ptr<Transfer> run) {
  // The exception is kept and handled later, because a handler cannot contain co_await and both
  // endings need the same cleanup.
  std::exception_ptr failure;
  try {
    co_await receive(*run);
  } catch (...) {
    failure = std::current_exception();
  }
  // Every ending but a completed rename leaves a temporary file nobody will use.
  cleanupPart(run->part);
  run->client->close();
  // With the manager gone its sets and records must not be touched. The part file is already
  // removed by now.
  if (!run->alive) co_return;
  finishTransfer(*run, failure);
  co_await persist();
}

QCoro::Task<void> DownloadManager::waitWhilePaused(Transfer& run) {
  // Looks the gate up again after each wake, because the download may have been paused anew in the
  // meantime. The gate is copied, as the map entry can be removed during the wait.
  while (run.alive && pauseGates_.contains(run.id)) {
    const Signal gate = pauseGates_.value(run.id);
    co_await gate.wait();
  }
  // A cancel made during the pause takes effect here, before the chunk in hand is used.
  if (!run.alive || run.token->isCancelled()) failCancelled();
}

// Failures leave by exception, while a removed record or a late cancel returns normally. In either
// case transfer does the cleanup afterwards.
QCoro::Task<void> DownloadManager::receive(Transfer& run) {
  foundation::Time sampleAt = foundation::Time::now();
  qint64 sampleBytes = 0;
  auto stream =
      co_await DownloadExchange::fetch(*run.client, run.request, run.token, settings_.receiveTimeout);
  if (!run.alive || run.token->isCancelled()) failCancelled();
  // A name the user agreed to is the name written, whatever the server calls the file.
  const auto serverName =
      run.request.keepsFileName
          ? std::nullopt
          : fileNameFromContentDisposition(stream->headers().value(QByteArrayLiteral("content-disposition")));
  const QByteArray contentType =
      stream->headers().value(QByteArrayLiteral("content-type")).value_or(QByteArray());
  // Drops the parameters: "text/html; charset=utf-8" becomes "text/html". An empty result falls
  // back to the type chosen in start.
  const QString declared = QString::fromUtf8(contentType).section(u';', 0, 0).trimmed();
  const QString writtenName = serverName ? sanitizeFileName(*serverName) : run.fileName;
  const QString writtenType = declared.isEmpty() ? run.type : declared;

  // The first bytes stay in memory until they show whether the file runs code: nothing of a file the user
  // may refuse is in the download folder before they chose.
  QByteArray head;
  QFile file(run.part);
  // Here -1 stands for a length the server did not give, which switches off the completeness check
  // below.
  const qint64 expected = stream->headers().contentLength().value_or(-1);
  qint64 received = 0;
  for (;;) {
    std::optional<QByteArray> chunk;
    try {
      chunk = co_await stream->next();
    } catch (const HttpError& error) {
      // A connection that breaks inside the body is the server's doing, not the network's.
      if (error.kind() == FailureKind::NetworkOther) throw DownloadHttpError(DownloadTexts::kEndedEarly);
      throw;
    }
    if (!chunk) break;
    // The next chunk is not requested until this returns, so a pause also stops the reading.
    co_await waitWhilePaused(run);
    received += chunk->size();
    if (!file.isOpen()) {
      head.append(*chunk);
      if (head.size() >= security::DownloadSafety::kHeadSize) {
        // Named first: g++ 12 may destroy temporaries of a co_await expression twice.
        QCoro::Task<void> confirmation = confirmRunnable(run, writtenName, writtenType, head);
        co_await std::move(confirmation);
        openPart(file);
        // The exchange empties head, so the buffered bytes are written once; later chunks go
        // straight to the open file.
        write(file, std::exchange(head, {}));
      }
    } else {
      write(file, *chunk);
    }
    // The server's length wins over the one in the request. If neither is known, total is -1 and
    // the record's total is left alone.
    const qint64 total = expected >= 1 ? expected : run.request.totalBytes.value_or(-1);

    DownloadItemChanges changes;
    const foundation::Time now = foundation::Time::now();
    const qint64 elapsed = (now - sampleAt).count() / 1000;
    // Speed is measured over windows of at least 500 ms: 1,000,000 bytes in 500 ms give 2,000,000
    // bytes per second. Shorter windows run on into the next chunk.
    if (elapsed >= 500) {
      changes.speedBytesPerSecond =
          static_cast<double>(received - sampleBytes) * 1000.0 / static_cast<double>(elapsed);
      sampleAt = now;
      sampleBytes = received;
    }
    const auto item = itemFor(run.id);
    // The record was removed while bytes were coming in, so the transfer ends quietly and the part
    // file is deleted by transfer.
    if (!item) co_return;
    changes.status = DownloadStatus::active;
    changes.mimeType = run.type;
    changes.bytesReceived = received;
    if (total >= 1) changes.totalBytes = total;
    changes.localPath = run.target;
    upsert(item->copyWith(changes));
    // item is the copy from before the update, so this is true for the first chunk. The switch to
    // active is stored at once, later progress less eagerly.
    if (item->status == DownloadStatus::pending) {
      foundation::spawn(persist(), QStringLiteral("Storing the downloads"));
    } else {
      persistProgressSoon(*item);
    }
  }
  // The body ended before the head was full, or had no bytes at all. It has to pass the same
  // question before anything reaches the disk.
  if (!file.isOpen()) {
    QCoro::Task<void> confirmation = confirmRunnable(run, writtenName, writtenType, head);
    co_await std::move(confirmation);
    openPart(file);
    write(file, head);
  }
  file.close();
  // Closing flushes buffered bytes, so a full disk may show up here rather than in write.
  if (file.error() != QFileDevice::NoError) {
    throw DownloadFileError(QStringLiteral("The download file could not be written: ") + file.errorString());
  }
  // With 1000 bytes announced and 900 received, the file is cut short and must not be saved as
  // complete.
  if (expected > 0 && expected != received) throw DownloadHttpError(DownloadTexts::kEndedEarly);
  if (!DownloadFiles::exists(run.part)) throw DownloadFileError(QStringLiteral("Transfer produced no file"));
  if (DownloadFiles::regularFileSize(run.part).value_or(0) == 0) {
    throw DownloadHttpError(DownloadTexts::kEmptyBody + QStringLiteral(" (HTTP ") +
                            QString::number(stream->status()) + u')');
  }

  QString finalPath = run.target;
  // The target reserved in start is kept unless the server gave a name or something has appeared
  // there since. Then a fresh path is reserved so that the rename replaces nothing.
  if (serverName || DownloadFiles::exists(run.target)) {
    finalPath = uniquePath(DownloadFiles::folderOf(run.target), writtenName);
    run.reservedFinal = finalPath;
  }
  // A path reserved just above stays in run.reservedFinal, and finishTransfer releases it.
  if (!itemFor(run.id) || run.token->isCancelled()) {
    markCancelled(run.id);
    co_return;
  }

  std::error_code renameError;
  std::filesystem::rename(DownloadFiles::fsPath(run.part), DownloadFiles::fsPath(finalPath), renameError);
  if (renameError) DownloadFiles::fail(QStringLiteral("The download could not be saved."), renameError);
  const qint64 length = static_cast<qint64>(DownloadFiles::regularFileSize(finalPath).value_or(0));
  // Emptied together with the release, so that finishTransfer does not later free a path another
  // download may have reserved.
  if (run.reservedFinal) reservedPaths_.remove(*std::exchange(run.reservedFinal, std::nullopt));
  const auto item = itemFor(run.id);
  if (!item) co_return;

  DownloadItemChanges changes;
  changes.status = DownloadStatus::completed;
  changes.isPaused = false;
  changes.bytesReceived = length;
  changes.totalBytes = length;
  changes.localPath = finalPath;
  // Together with the length read from disk, this is what fileState compares to tell whether the
  // file is still the saved one.
  changes.fileModifiedAt = DownloadFiles::modifiedTime(finalPath);
  changes.fileName = DownloadFiles::nameOf(finalPath);
  changes.mimeType = writtenType;
  changes.speedBytesPerSecond = 0;
  const DownloadItem completed = finalizeSafety(item->copyWith(changes), true);
  if (!itemFor(run.id)) co_return;
  if (run.token->isCancelled()) {
    // After the rename the part path is empty, so transfer's cleanup would miss the file: a cancel
    // seen this late has to remove it under its final name.
    DownloadFiles::removeFile(finalPath);
    markCancelled(run.id);
    co_return;
  }
  upsert(completed);
}

void DownloadManager::openPart(QFile& file) {
  // NewOnly makes the open fail if the file already exists, so nothing is overwritten.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    throw DownloadFileError(QStringLiteral("The download file could not be created: ") + file.errorString(),
                            file.error() == QFileDevice::PermissionsError);
  }
}

void DownloadManager::write(QFile& file, const QByteArray& bytes) {
  if (file.write(bytes) != bytes.size()) {
    throw DownloadFileError(QStringLiteral("The download file could not be written: ") + file.errorString());
  }
}

// Returns at once if there is no callback or the name, type and first bytes do not point to code.
// A refusal ends the transfer as a cancel.
QCoro::Task<void> DownloadManager::confirmRunnable(Transfer& run, QString fileName, QString type,
                                                   QByteArray head) {
  if (!run.request.confirmRunnable || !security::DownloadSafety::runsCode(fileName, type, head)) co_return;
  const DownloadRequest::ConfirmRunnable confirm = run.request.confirmRunnable;
  awaitChoice(run.id, true);
  const bool allowed = co_await confirm(fileName);
  // Must come before awaitChoice, which works on the manager.
  if (!run.alive) failCancelled();
  awaitChoice(run.id, false);
  if (!allowed || run.token->isCancelled()) failCancelled();
}

// An empty failure means receive ended normally and has dealt with the record itself. The releases
// at the end run in both cases.
void DownloadManager::finishTransfer(Transfer& run, std::exception_ptr failure) {
  if (failure && itemFor(run.id)) {
    DownloadItemChanges changes;
    changes.isPaused = false;
    changes.speedBytesPerSecond = 0;
    changes.awaitingChoice = false;
    try {
      // Rethrown so that the handlers can sort it by type. The first match wins, so the general
      // ones stay last.
      std::rethrow_exception(failure);
    } catch (const HttpError& error) {
      const bool cancelled = error.kind() == FailureKind::Cancelled;
      changes.status = cancelled ? DownloadStatus::cancelled : DownloadStatus::failed;
      changes.errorMessage = cancelled ? DownloadTexts::kCancelled
                                       : describeClientFailure(error, carriesCookie(run.request.headers));
    } catch (const DownloadStatusError& error) {
      changes.status = DownloadStatus::failed;
      changes.errorMessage = describeClientFailure(error, carriesCookie(run.request.headers));
    } catch (const std::exception& error) {
      changes.status = DownloadStatus::failed;
      changes.errorMessage = describeError(error);
    } catch (...) {
      changes.status = DownloadStatus::failed;
      changes.errorMessage = QStringLiteral("The download could not be completed.");
    }
    upsert(itemFor(run.id)->copyWith(changes));
  }
  cancelTokens_.remove(run.id);
  // Wakes a coroutine still waiting at the gate. The entry leaves the map first, so its loop does
  // not find the gate again.
  if (pauseGates_.contains(run.id)) pauseGates_.take(run.id).complete(true);
  reservedPaths_.remove(run.target);
  if (run.reservedFinal) reservedPaths_.remove(*run.reservedFinal);
}

// Replaces the record with a new download under a new id. True means the transfer was launched,
// not that it succeeded.
QCoro::Task<bool> DownloadManager::retry(QString id, QString folder) {
  const auto alive = life_.token();
  const auto item = itemFor(id);
  // A link the transfers cannot fetch would be removed and never come back.
  if (!item || !supportsScheme(item->url)) co_return false;
  // item is a copy, so its fields can still be read after the record is gone.
  remove({id});
  DownloadRequest request;
  request.url = item->url;
  request.suggestedFileName = item->fileName;
  request.mimeType = item->mimeType;
  request.totalBytes = item->totalBytes;
  request.isPrivate = item->isPrivate;
  try {
    co_await start(std::move(folder), std::move(request));
    co_return true;
  } catch (const std::exception&) {
    // start may throw before it stores anything, so the removal above has to be stored here.
    if (alive) foundation::spawn(persist(), QStringLiteral("Storing the downloads"));
    co_return false;
  }
}

}  // namespace varnel::services
