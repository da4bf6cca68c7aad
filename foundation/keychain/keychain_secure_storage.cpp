#include "foundation/keychain/keychain_secure_storage.h"

#include <qt6keychain/keychain.h>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QFuture>
#include <QLibrary>
#include <QPromise>
#include <QThreadPool>
#include <QtDebug>

#include <memory>

namespace foundation {

namespace {

// A job is deleted only after it has finished emitting, which is where our coroutine resumes.
struct LaterDeleter {
  void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobType>
using JobPointer = std::unique_ptr<JobType, LaterDeleter>;

template <typename JobType>
JobPointer<JobType> makeJob(const QString& service, const QString& key) {
  JobPointer<JobType> job(new JobType(service));
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->setKey(key);
  return job;
}

QCoro::Task<void> run(QKeychain::Job* job) {
  bool finished = false;
  QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
  job->start();
  if (!finished) {
    // A named awaiter: g++ 12 mishandles temporaries that own resources across a suspension.
    auto finishedSignal = qCoro(job, &QKeychain::Job::finished);
    co_await finishedSignal;
  }
}

const QString kUnavailable = QStringLiteral("Secure storage is unavailable.");

[[noreturn]] void fail(const QKeychain::Job& job) {
  qWarning() << "Keyring operation failed:" << job.error() << job.errorString();
  throw SecureStorageError(kUnavailable);
}

// Connects the process to the session bus as the keyring library does, and keeps the connection for the
// program's life, so the library finds it made. Without a bus in the environment, making one can mean
// starting a bus daemon (D-Bus autolaunch) and waiting for it: the library would do that on the thread
// that asks, the UI thread, the first time anything asks (opening the menu asks whether the user is
// signed in). False when no bus can be had.
bool connectSessionBus() {
  QLibrary gio(QStringLiteral("gio-2.0"), 0);
  gio.setLoadHints(QLibrary::PreventUnloadHint);
  using BusGetSync = void* (*)(int busType, void* cancellable, void** error);
  const auto busGetSync = reinterpret_cast<BusGetSync>(gio.resolve("g_bus_get_sync"));
  constexpr int kSessionBus = 2;  // G_BUS_TYPE_SESSION
  return busGetSync != nullptr && busGetSync(kSessionBus, nullptr, nullptr) != nullptr;
}

// Loads the keyring library and connects to the session bus once, on a worker thread: the library's
// first load takes some 10 ms, and the bus may have to be started. Every operation waits for this
// without holding the UI thread.
QFuture<bool> sessionBus() {
  static const QFuture<bool> connected = [] {
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise] {
      QLibrary keyring(QStringLiteral("secret-1"), 0);
      keyring.setLoadHints(QLibrary::PreventUnloadHint);
      keyring.load();
      const bool bus = connectSessionBus();
      if (!bus) qWarning() << "No session bus: the keyring cannot be reached.";
      promise->addResult(bus);
      promise->finish();
    });
    return future;
  }();
  return connected;
}

// Without a bus the keyring library would look for one again, on the UI thread.
QCoro::Task<void> requireSessionBus() {
  const QFuture<bool> connecting = sessionBus();
  const bool bus = co_await connecting;
  if (!bus) throw SecureStorageError(kUnavailable);
}

}  // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(const QString& key) {
  co_await requireSessionBus();
  auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
  co_await run(job.get());
  if (job->error() == QKeychain::EntryNotFound) {
    co_return std::nullopt;
  }
  if (job->error() != QKeychain::NoError) {
    fail(*job);
  }
  co_return job->textData();
}

QCoro::Task<void> KeychainSecureStorage::write(const QString& key, const QString& value) {
  co_await requireSessionBus();
  auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
  job->setTextData(value);
  co_await run(job.get());
  if (job->error() != QKeychain::NoError) {
    fail(*job);
  }
}

QCoro::Task<void> KeychainSecureStorage::remove(const QString& key) {
  co_await requireSessionBus();
  auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
  co_await run(job.get());
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
    fail(*job);
  }
}

void KeychainSecureStorage::warmUp() { sessionBus(); }

QCoro::Task<bool> KeychainSecureStorage::containsKey(const QString& key) {
  co_return (co_await read(key)).has_value();
}

}  // namespace foundation
