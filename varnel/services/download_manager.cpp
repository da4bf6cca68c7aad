#include "varnel/services/download_manager.h"

#include "foundation/async/spawn.h"
#include "foundation/async/timeout.h"
#include "foundation/url.h"
#include "varnel/services/download_errors.h"
#include "varnel/services/download_files.h"
#include "varnel/services/download_texts.h"

#include <QFileInfo>
#include <QUuid>

#include <utility>

namespace varnel::services {

namespace {

const QString kInterrupted = QStringLiteral("Interrupted by app restart");
// The web engine writes a download under its name followed by this until it completes, and keeps what
// it wrote when the program ends mid-transfer.
const QString kEnginePartialSuffix = QStringLiteral(".download");

// The web engine's downloads have ids of the tab's and the engine's, joined by ":"; this manager's own
// are UUIDs.
bool isEngineDownload(const DownloadItem& item) { return item.id.contains(u':'); }

}  // namespace

DownloadManager::DownloadManager(std::shared_ptr<storage::LocalStore> store, OnChange onChange,
                                 std::shared_ptr<platform::UrlLauncher> launcher,
                                 DownloadManagerSettings settings)
    : store_(std::move(store)),
      onChange_(std::move(onChange)),
      launcher_(std::move(launcher)),
      settings_(settings) {}

DownloadManager::~DownloadManager() { dispose(); }

QString DownloadManager::newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

std::optional<DownloadItem> DownloadManager::itemFor(const QString& id) const {
  for (const DownloadItem& item : items_) {
    if (item.id == id) return item;
  }
  return std::nullopt;
}

bool DownloadManager::inProgress(const DownloadItem& item) {
  return item.status == DownloadStatus::pending || item.status == DownloadStatus::active;
}

DownloadItem DownloadManager::missing() {
  DownloadItem item;
  item.status = DownloadStatus::failed;
  return item;
}

void DownloadManager::upsert(const DownloadItem& item) {
  const auto at =
      std::find_if(items_.begin(), items_.end(), [&item](const DownloadItem& i) { return i.id == item.id; });
  if (at != items_.end()) {
    *at = item;
  } else {
    items_.prepend(item);
  }
  emitChange();
}

void DownloadManager::remove(const QSet<QString>& ids) {
  items_.removeIf([&ids](const DownloadItem& item) { return ids.contains(item.id); });
  emitChange();
}

void DownloadManager::emitChange() {
  if (disposed_) return;
  // A waiter resumes inside this loop and may change the waiter lists: walk a snapshot of ids.
  for (const QString& id : completionWaiters_.keys()) {
    const auto item = itemFor(id);
    if (item && inProgress(*item)) continue;
    for (const auto& [key, waiter] : completionWaiters_.value(id)) waiter.complete(true);
  }
  if (onChange_) onChange_(items_);
}

QCoro::Task<void> DownloadManager::persist() {
  if (!loaded_ || disposed_) return []() -> QCoro::Task<void> { co_return; }();
  QList<DownloadItem> regular;
  for (const DownloadItem& item : std::as_const(items_)) {
    if (!item.isPrivate) regular.append(item);
  }
  // Saves run in call order, so the list stored last is the newest. Not a coroutine: g++ 12
  // miscompiles lambdas with captures made inside coroutine frames.
  return saves_.enqueue([store = store_, regular] { return store->saveDownloads(regular); });
}

QString DownloadManager::uniquePath(const QString& folder, const QString& name) {
  DownloadFiles::makeFolder(folder);
  const QString first = DownloadFiles::join(folder, name);
  if (tryReserve(first)) return first;
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString base = dot > 0 ? name.left(dot) : name;
  const QString extension = dot > 0 ? name.mid(dot) : QString();
  for (int n = 1; n <= 9999; ++n) {
    const QString candidate = DownloadFiles::join(folder, base + QStringLiteral(" (%1)").arg(n) + extension);
    if (tryReserve(candidate)) return candidate;
  }
  throw DownloadFileError(QStringLiteral("Too many duplicate filenames"));
}

bool DownloadManager::tryReserve(const QString& candidate) {
  if (reservedPaths_.contains(candidate)) return false;
  if (DownloadFiles::exists(candidate) || DownloadFiles::exists(candidate + QStringLiteral(".part")))
    return false;
  reservedPaths_.insert(candidate);
  return true;
}

QCoro::Task<QString> DownloadManager::usableFolder(QString folder, bool isPrivate) {
  // A folder typed in the save dialog or handed over relative is taken under the download root, like
  // the setting, never against the program's working folder.
  if (isAbsolutePath(folder)) co_return folder;
  co_return co_await resolveDirectory(folder, isPrivate);
}

std::optional<security::DownloadSafetyAssessment> DownloadManager::assessItem(
    const DownloadItem& item) const {
  if (!item.localPath) return std::nullopt;
  const auto head = DownloadFiles::readHead(*item.localPath, security::DownloadSafety::kHeadSize);
  if (!head) return std::nullopt;
  return security::DownloadSafety::assess(item.mimeType, item.fileName, *head);
}

DownloadItem DownloadManager::finalizeSafety(const DownloadItem& item, bool mark) const {
  const auto assessment = assessItem(item);
  if (mark && item.localPath) {
    const auto url = foundation::parseUrl(item.url);
    if (const auto origin = url ? foundation::urlOrigin(*url) : std::nullopt) {
      DownloadFiles::markOrigin(*item.localPath, *origin);
    }
  }
  if (!assessment) return item;
  DownloadItemChanges changes;
  changes.requiresOpenConfirmation = assessment->risky;
  if (assessment->warning) changes.safetyWarning = assessment->warning;
  if (assessment->detectedType) changes.detectedFileType = assessment->detectedType;
  DownloadItem assessed = item.copyWith(changes);
  // A copy keeps old values of fields it is not given: a fresh assessment without them clears them.
  if (!assessment->warning) assessed.safetyWarning.reset();
  if (!assessment->detectedType) assessed.detectedFileType.reset();
  return assessed;
}

QCoro::Task<void> DownloadManager::recordSafety(QString id) {
  const auto item = itemFor(id);
  if (!item || item->status != DownloadStatus::completed) co_return;
  const DownloadItem assessed = finalizeSafety(*item, false);
  const auto now = itemFor(id);
  if (!now || now->status != DownloadStatus::completed || now->localPath != item->localPath) co_return;
  upsert(assessed);
  co_await persist();
}

QCoro::Task<QString> DownloadManager::saveBlobBytes(QByteArray bytes, QString folder, QString fileName,
                                                    bool isPrivate, std::optional<QString> mimeType) {
  const auto alive = life_.token();
  const QString id = newId();
  const QString name = sanitizeFileName(fileName);
  const QString target = co_await usableFolder(folder, isPrivate);
  if (!alive) throw foundation::StateError(DownloadTexts::kClosed);
  const QString path = uniquePath(target, name);
  try {
    DownloadFiles::writeExclusive(path, bytes);
  } catch (...) {
    reservedPaths_.remove(path);
    throw;
  }
  reservedPaths_.remove(path);

  DownloadItem item;
  item.id = id;
  item.url = QStringLiteral("blob:") + name;
  // The list names the file as it was written: a taken name gets its number.
  item.fileName = QFileInfo(path).fileName();
  item.status = DownloadStatus::completed;
  item.mimeType = mimeType;
  item.bytesReceived = bytes.size();
  item.totalBytes = bytes.size();
  item.localPath = path;
  item.createdAt = foundation::Time::now();
  item.isPrivate = isPrivate;
  item.fileModifiedAt = DownloadFiles::modifiedTime(path);
  // Bytes the browser made itself carry no origin to record.
  upsert(finalizeSafety(item, false));
  co_await persist();
  co_return id;
}

void DownloadManager::observeNativeDownload(DownloadItem item, EngineCancel cancel, EnginePause pause) {
  if (disposed_) return;
  // A download the user cancelled stays cancelled: the engine still reports the progress it made
  // meanwhile, and then the end as a failure. Only a download it finished first counts as finished.
  const auto listed = itemFor(item.id);
  if (listed && listed->status == DownloadStatus::cancelled && item.status != DownloadStatus::completed) {
    forgetEngineDownload(item.id);
    return;
  }
  // The engine reports no start time: the first report is the start, kept by every later one, so the
  // record stored while the download runs keeps when it began instead of when it was last written.
  item.createdAt = listed && listed->createdAt ? listed->createdAt : foundation::Time::now();
  // The engine's finished file is known by its size and modification time when it is first reported so.
  if (item.status == DownloadStatus::completed) {
    const bool known = listed && listed->status == DownloadStatus::completed;
    item = known ? item.copyWith({.bytesReceived = listed->bytesReceived,
                                  .totalBytes = listed->totalBytes,
                                  .fileModifiedAt = listed->fileModifiedAt})
                 : withFileStamp(item);
  }
  if (listed) {
    item.awaitingChoice = listed->awaitingChoice && inProgress(item);
    item.awaitingCheck = listed->awaitingCheck && inProgress(item);
  }
  if (item.status == DownloadStatus::active) {
    engineCancels_.insert(item.id, std::move(cancel));
    if (pause) {
      enginePauses_.insert(item.id, std::move(pause));
    } else {
      // Its transfer is over (a file waiting for the user's choice): nothing is left to pause or resume.
      enginePauses_.remove(item.id);
      enginePaused_.remove(item.id);
    }
    item = item.copyWith({.isPaused = enginePaused_.contains(item.id)});
  } else {
    forgetEngineDownload(item.id);
  }
  upsert(item);
  if (item.status == DownloadStatus::completed)
    foundation::spawn(recordSafety(item.id), QStringLiteral("Assessing a download"));
  // Stored from its start, as the manager's own transfers are: a program that ends mid-transfer finds
  // it at its next start and marks it interrupted, with the bytes it had.
  if (!listed || item.status != DownloadStatus::active) {
    foundation::spawn(persist(), QStringLiteral("Storing the downloads"));
  } else {
    persistProgressSoon(item);
  }
}

void DownloadManager::awaitChoice(const QString& id, bool waiting) {
  const auto item = itemFor(id);
  if (!item || !inProgress(*item) || item->awaitingChoice == waiting) return;
  upsert(item->copyWith({.awaitingChoice = waiting}));
  foundation::spawn(persist(), QStringLiteral("Storing the downloads"));
}

void DownloadManager::awaitCheck(const QString& id, bool waiting) {
  const auto item = itemFor(id);
  if (!item || !inProgress(*item) || item->awaitingCheck == waiting) return;
  upsert(item->copyWith({.awaitingCheck = waiting}));
  foundation::spawn(persist(), QStringLiteral("Storing the downloads"));
}

void DownloadManager::forgetEngineDownload(const QString& id) {
  engineCancels_.remove(id);
  enginePauses_.remove(id);
  enginePaused_.remove(id);
}

void DownloadManager::pause(const QString& id) {
  const auto item = itemFor(id);
  if (!item || !canPause(id) || pauseGates_.contains(id) || enginePaused_.contains(id)) return;
  if (const EnginePause enginePause = enginePauses_.value(id)) {
    enginePaused_.insert(id);
    foundation::spawn(enginePause(true), QStringLiteral("Pausing an engine download"));
  } else {
    pauseGates_.insert(id, Signal());
  }
  DownloadItemChanges changes;
  changes.isPaused = true;
  changes.speedBytesPerSecond = 0;
  upsert(item->copyWith(changes));
}

void DownloadManager::resume(const QString& id) {
  if (pauseGates_.contains(id)) pauseGates_.take(id).complete(true);
  if (enginePaused_.remove(id)) {
    if (const EnginePause enginePause = enginePauses_.value(id))
      foundation::spawn(enginePause(false), QStringLiteral("Resuming an engine download"));
  }
  const auto item = itemFor(id);
  if (!item) return;
  DownloadItemChanges changes;
  changes.isPaused = false;
  upsert(item->copyWith(changes));
}

bool DownloadManager::canPause(const QString& id) const {
  return cancelTokens_.contains(id) || enginePauses_.contains(id);
}

void DownloadManager::markCancelled(const QString& id) {
  const auto item = itemFor(id);
  if (!item) return;
  DownloadItemChanges changes;
  changes.status = DownloadStatus::cancelled;
  changes.isPaused = false;
  changes.errorMessage = DownloadTexts::kCancelled;
  changes.speedBytesPerSecond = 0;
  changes.awaitingChoice = false;
  changes.awaitingCheck = false;
  upsert(item->copyWith(changes));
}

QCoro::Task<void> DownloadManager::cancel(QString id) {
  const auto alive = life_.token();
  if (pauseGates_.contains(id)) pauseGates_.take(id).complete(true);
  if (const EngineCancel engineCancel = engineCancels_.take(id)) {
    // Marked first: the engine may report the end of the download it cancels, as a failure, before it
    // answers.
    forgetEngineDownload(id);
    markCancelled(id);
    co_await engineCancel();
    if (!alive) co_return;
    co_await persist();
    co_return;
  }
  const auto token = cancelTokens_.value(id);
  if (token && !token->isCancelled()) token->cancel(QStringLiteral("User cancelled"));
  const auto item = itemFor(id);
  // A transfer of this manager marks itself cancelled as it ends.
  if (!item || !inProgress(*item) || token) co_return;
  markCancelled(id);
  co_await persist();
}

QCoro::Task<std::optional<DownloadItem>> DownloadManager::waitForCompletion(QString id) {
  const auto alive = life_.token();
  const auto item = itemFor(id);
  if (!item || !inProgress(*item)) co_return item;
  const Signal waiter;
  const quint64 key = ++nextWaiter_;
  completionWaiters_[id].emplace(key, waiter);
  try {
    co_await foundation::async::timeout(waiter.wait(), settings_.completionWait);
  } catch (const foundation::TimeoutError&) {
    // The download is still running: it is answered as it is now.
  }
  if (!alive) co_return std::nullopt;
  forgetWaiter(id, key);
  co_return itemFor(id);
}

void DownloadManager::forgetWaiter(const QString& id, quint64 key) {
  auto& waiters = completionWaiters_[id];
  waiters.erase(key);
  if (waiters.empty()) completionWaiters_.remove(id);
}

QCoro::Task<void> DownloadManager::loadPersisted() {
  const auto alive = life_.token();
  items_.clear();
  const QList<DownloadItem> stored = co_await store_->loadDownloads();
  if (!alive) co_return;
  const std::optional<QString> folder = co_await downloadFolder();
  if (!alive) co_return;
  for (const DownloadItem& item : stored) {
    if (item.isPrivate) continue;
    if (!inProgress(item)) {
      items_.append(item);
      continue;
    }
    // A file that waited for the user's choice, or for its first bytes to be checked, was never theirs: it
    // is cancelled as their Cancel would.
    const bool neverKept = item.awaitingChoice || item.awaitingCheck;
    DownloadItemChanges changes;
    changes.status = neverKept ? DownloadStatus::cancelled : DownloadStatus::failed;
    changes.errorMessage = neverKept ? DownloadTexts::kCancelled : kInterrupted;
    changes.isPaused = false;
    changes.awaitingChoice = false;
    changes.awaitingCheck = false;
    items_.append(item.copyWith(changes));
    if (const std::optional<QString> leftover = leftoverOf(item, folder)) cleanupPart(*leftover);
  }
  loaded_ = true;
  emitChange();
  co_await persist();
}

QCoro::Task<std::optional<QString>> DownloadManager::downloadFolder() const {
  const QString setting = co_await store_->downloadLocation();
  try {
    co_return DownloadFiles::normalized(co_await resolveDirectory(setting, false));
  } catch (const DownloadFileError&) {
    co_return std::nullopt;
  }
}

std::optional<QString> DownloadManager::leftoverOf(const DownloadItem& item,
                                                   const std::optional<QString>& folder) {
  if (!folder || !item.localPath) return std::nullopt;
  const QString name = DownloadFiles::nameOf(*item.localPath);
  const QString target = DownloadFiles::join(*folder, name);
  if (name.isEmpty() || DownloadFiles::normalized(*item.localPath) != target) return std::nullopt;
  if (isEngineDownload(item)) return target + kEnginePartialSuffix;
  const QUuid id(item.id);
  if (id.isNull() || id.toString(QUuid::WithoutBraces) != item.id) return std::nullopt;
  return partPath(target, item.id);
}

void DownloadManager::persistProgress() {
  progressSaves_.cancel();
  foundation::spawn(persist(), QStringLiteral("Storing the downloads' progress"));
}

void DownloadManager::persistProgressSoon(const DownloadItem& item) {
  if (item.isPrivate) return;
  progressSaves_.call(
      [this] { foundation::spawn(persist(), QStringLiteral("Storing the downloads' progress")); });
}

void DownloadManager::deleteVerified(const DownloadItem& item, const std::optional<QString>& folder,
                                     KeptFiles& kept) {
  using State = DownloadFileCheck::State;
  if (item.status != DownloadStatus::completed) {
    if (const std::optional<QString> leftover = leftoverOf(item, folder))
      DownloadFiles::removeFile(*leftover);
    return;
  }
  switch (fileState(item)) {
    case State::saved:
      DownloadFiles::removeFile(*item.localPath);
      return;
    case State::changed:
      ++kept.changed;
      return;
    case State::unchecked:
      ++kept.unchecked;
      return;
    case State::missing:
      return;
  }
}

QCoro::Task<KeptFiles> DownloadManager::clearAll(bool deleteFiles, bool includePrivate) {
  const auto alive = life_.token();
  std::optional<QString> folder;
  if (deleteFiles) folder = co_await downloadFolder();
  if (!alive) co_return KeptFiles{};
  QSet<QString> cleared;
  KeptFiles kept;
  for (const DownloadItem& item : std::as_const(items_)) {
    if (inProgress(item) || (!includePrivate && item.isPrivate)) continue;
    cleared.insert(item.id);
    if (deleteFiles) deleteVerified(item, folder, kept);
  }
  remove(cleared);
  co_await persist();
  co_return kept;
}

QCoro::Task<void> DownloadManager::clearPrivateHistory() {
  const auto alive = life_.token();
  QStringList privateIds;
  for (const DownloadItem& item : std::as_const(items_)) {
    if (item.isPrivate) privateIds.append(item.id);
  }
  for (const QString& id : privateIds) {
    if (const EngineCancel engineCancel = engineCancels_.take(id)) {
      forgetEngineDownload(id);
      co_await engineCancel();
      if (!alive) co_return;
    }
  }
  for (const QString& id : privateIds) {
    const auto token = cancelTokens_.value(id);
    if (!token || token->isCancelled()) continue;
    if (pauseGates_.contains(id)) pauseGates_.take(id).complete(true);
    token->cancel(QStringLiteral("Private session closed"));
  }
  QSet<QString> ids;
  for (const DownloadItem& item : std::as_const(items_)) {
    if (item.isPrivate) ids.insert(item.id);
  }
  remove(ids);
  co_await persist();
}

void DownloadManager::dispose() {
  if (disposed_) return;
  disposed_ = true;
  // Everything suspended on this manager finds it gone when it resumes.
  life_.end();
  for (const auto& waiters : std::exchange(completionWaiters_, {})) {
    for (const auto& [key, waiter] : waiters) waiter.complete(true);
  }
  for (auto it = cancelTokens_.begin(); it != cancelTokens_.end(); ++it) {
    if (it.value()->isCancelled()) continue;
    if (pauseGates_.contains(it.key())) pauseGates_.take(it.key()).complete(true);
    it.value()->cancel(QStringLiteral("Shutting down"));
  }
  cancelTokens_.clear();
}

}  // namespace varnel::services
