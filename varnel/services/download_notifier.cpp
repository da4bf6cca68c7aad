/*
 * Connects one DownloadManager to an observable list: the manager hands its lists to a callback
 * that calls set(), while start and blob-save calls pass through unchanged. The manager must exist
 * before the restore task, which runs on it. On disposal the manager stops before the holder it
 * publishes to. The providers at the end build the holder and detect the platform's capabilities.
 */
#include "varnel/services/download_notifier.h"

#include "foundation/async/shared_task.h"
#include "varnel/app/local_store_provider.h"

namespace varnel::services {

DownloadNotifier::DownloadNotifier(std::shared_ptr<storage::LocalStore> store,
                                   std::shared_ptr<platform::UrlLauncher> launcher,
                                   DownloadManagerSettings settings)
    : StateHolder(QList<DownloadItem>{}) {
  manager_ = std::make_unique<DownloadManager>(
      std::move(store), [this](const QList<DownloadItem>& items) { set(items); }, std::move(launcher),
      settings);
  // One load is shared, so ready() callers wait on this task instead of reading the stored list
  // again.
  restored_ = std::make_unique<foundation::async::SharedTask<>>(manager_->loadPersisted());
}

// This can run after the provider has already called disposeAll(), so both dispose steps must
// tolerate a second call.
DownloadNotifier::~DownloadNotifier() { disposeAll(); }

QCoro::Task<QString> DownloadNotifier::startDownload(QString folder, DownloadRequest request,
                                                     bool askWhereToSave,
                                                     DownloadManager::AskLocation onAskLocation) {
  return manager_->start(std::move(folder), std::move(request), askWhereToSave, std::move(onAskLocation));
}

QCoro::Task<QString> DownloadNotifier::saveBlobBytes(QByteArray bytes, QString folder, QString fileName,
                                                     bool isPrivate, std::optional<QString> mimeType) {
  return manager_->saveBlobBytes(std::move(bytes), std::move(folder), std::move(fileName), isPrivate,
                                 std::move(mimeType));
}

void DownloadNotifier::disposeAll() {
  manager_->dispose();
  dispose();
}

const foundation::Provider<std::shared_ptr<DownloadNotifier>> downloadProvider(
    QStringLiteral("downloadProvider"), [](foundation::Ref& ref) {
      auto notifier = std::make_shared<DownloadNotifier>(ref.watch(app::localStoreProvider),
                                                         ref.read(platform::urlLauncherProvider));
      // Others may still hold the notifier when the provider ends, so disposal is explicit; the
      // weak pointer keeps this callback from extending its life.
      ref.onDispose([weak = std::weak_ptr<DownloadNotifier>(notifier)] {
        if (const auto holder = weak.lock()) holder->disposeAll();
      });
      return notifier;
    });

const foundation::Provider<security::DownloadCapabilities> downloadCapabilitiesProvider(
    QStringLiteral("downloadCapabilitiesProvider"),
    [](foundation::Ref&) { return security::DownloadCapabilities::detect(); });

}  // namespace varnel::services
