#include "foundation/keychain/keychain_secure_storage.h"

#include <qt6keychain/keychain.h>
#include <QCoroSignal>
#include <QLibrary>
#include <QThreadPool>
#include <QtDebug>

#include <memory>
#include <mutex>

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

[[noreturn]] void fail(const QKeychain::Job& job) {
  qWarning() << "Keyring operation failed:" << job.error() << job.errorString();
  throw SecureStorageError(QStringLiteral("Secure storage is unavailable."));
}

}  // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(const QString& key) {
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
  auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
  job->setTextData(value);
  co_await run(job.get());
  if (job->error() != QKeychain::NoError) {
    fail(*job);
  }
}

QCoro::Task<void> KeychainSecureStorage::remove(const QString& key) {
  auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
  co_await run(job.get());
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
    fail(*job);
  }
}

// QtKeychain reaches the desktop keyring through libsecret, which it loads on the calling thread the first
// time it is asked anything: some 10 ms of the UI thread, paid by whatever first asks (opening the menu
// asks whether the user is signed in). Loaded once on a worker beforehand, it is only looked up then.
void KeychainSecureStorage::warmUp() {
  static std::once_flag started;
  std::call_once(started, [] {
    QThreadPool::globalInstance()->start([] {
      QLibrary keyring(QStringLiteral("secret-1"), 0);
      keyring.setLoadHints(QLibrary::PreventUnloadHint);
      keyring.load();
    });
  });
}

QCoro::Task<bool> KeychainSecureStorage::containsKey(const QString& key) {
  co_return (co_await read(key)).has_value();
}

}  // namespace foundation
