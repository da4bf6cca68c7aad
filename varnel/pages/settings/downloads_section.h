#pragma once

#include "foundation/async/lifetime.h"
#include "varnel/pages/download_folder_check.h"
#include "varnel/pages/settings/settings_context.h"

#include <QCoroTask>
#include <QWidget>

class QAbstractButton;

namespace varnel::pages {

// Where downloads go: the folder with its chooser, asking for each file, and how names and private
// downloads are handled.
class DownloadsSection : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kFolderRefused = kDownloadFolderRefused;

  DownloadsSection(SettingsContext context, QWidget* parent = nullptr);

  QAbstractButton* chooseButton() const { return choose_; }

 private:
  QCoro::Task<> chooseDownloadDirectory();

  SettingsContext context_;
  QAbstractButton* choose_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
