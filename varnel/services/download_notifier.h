#pragma once

#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel/security/download_capabilities.h"
#include "varnel/services/download_manager.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace varnel::services {

// The app's downloads: the list as the download manager last published it (newest first, empty until
// the first publication), and the download operations the rest of the app may call. It owns the one
// manager, restores the stored list as soon as it is created, and ends every wait and transfer when
// disposed; nothing is published after that.
class DownloadNotifier : public foundation::StateHolder<QList<DownloadItem>> {
 public:
  DownloadNotifier(std::shared_ptr<storage::LocalStore> store,
                   std::shared_ptr<platform::UrlLauncher> launcher, DownloadManagerSettings settings = {});
  ~DownloadNotifier() override;

  // The browser page reaches the manager itself for the web engine's downloads.
  DownloadManager& manager() { return *manager_; }
  // Completes when the stored list has been restored.
  QCoro::Task<void> ready() const { return restored_->wait(); }

  QCoro::Task<QString> startDownload(QString folder, DownloadRequest request, bool askWhereToSave = false,
                                     DownloadManager::AskLocation onAskLocation = {});
  QCoro::Task<QString> saveBlobBytes(QByteArray bytes, QString folder, QString fileName, bool isPrivate,
                                     std::optional<QString> mimeType);
  void pause(const QString& id) { manager_->pause(id); }
  void resume(const QString& id) { manager_->resume(id); }
  bool canPause(const QString& id) const { return manager_->canPause(id); }
  QCoro::Task<void> cancel(QString id) { return manager_->cancel(std::move(id)); }
  QCoro::Task<bool> retry(QString id, QString folder) {
    return manager_->retry(std::move(id), std::move(folder));
  }
  QCoro::Task<bool> openFile(QString id) { return manager_->openFile(std::move(id)); }
  QCoro::Task<bool> openReviewedFile(QString id, DownloadManager::ConfirmRisk confirmRisk) {
    return manager_->openReviewedFile(std::move(id), std::move(confirmRisk));
  }
  QCoro::Task<std::optional<DownloadFileCheck>> checkFile(QString id) {
    return manager_->checkFile(std::move(id));
  }
  QCoro::Task<DownloadManager::Deletion> deleteFile(
      QString id, DownloadManager::Removal removal = DownloadManager::Removal::fileAndDownload) {
    return manager_->deleteFile(std::move(id), removal);
  }
  QCoro::Task<bool> renameFile(QString id, QString newName) {
    return manager_->renameFile(std::move(id), std::move(newName));
  }
  QCoro::Task<bool> shareFile(QString id) { return manager_->shareFile(std::move(id)); }
  std::optional<DownloadItem> itemFor(const QString& id) const { return manager_->itemFor(id); }
  QCoro::Task<std::optional<DownloadItem>> waitForCompletion(QString id) {
    return manager_->waitForCompletion(std::move(id));
  }
  QCoro::Task<bool> moveCompletedFile(QString id, QString category) {
    return manager_->moveCompletedFile(std::move(id), std::move(category));
  }
  QCoro::Task<void> clearPrivateHistory() { return manager_->clearPrivateHistory(); }
  QCoro::Task<KeptFiles> clearAll(bool deleteFiles = false, bool includePrivate = true) {
    return manager_->clearAll(deleteFiles, includePrivate);
  }

  // Ends the manager's waits and transfers, then stops publishing.
  void disposeAll();

 private:
  std::unique_ptr<DownloadManager> manager_;
  std::unique_ptr<foundation::async::SharedTask<>> restored_;
};

// The app's download holder; a new local store gives a new holder and disposes the old one.
extern const foundation::Provider<std::shared_ptr<DownloadNotifier>> downloadProvider;
// What downloads can do on this platform, for the download views.
extern const foundation::Provider<security::DownloadCapabilities> downloadCapabilitiesProvider;

}  // namespace varnel::services
