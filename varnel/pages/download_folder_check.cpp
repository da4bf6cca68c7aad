#include "varnel/pages/download_folder_check.h"

#include "varnel/services/download_files.h"
#include "varnel/services/download_rules.h"

#include <QDebug>

namespace varnel::pages {

QCoro::Task<std::optional<QString>> checkDownloadFolder(QString chosen,
                                                        std::shared_ptr<FolderChooser> chooser) {
  QString folder;
  try {
    if (services::DownloadRules::isAbsolutePath(chosen)) {
      // Made where it was asked for or refused: never the stand-in resolving would make elsewhere.
      services::DownloadFiles::makeFolder(chosen);
      folder = chosen;
    } else {
      folder = co_await services::DownloadRules::resolveDirectory(chosen);
    }
  } catch (const std::exception& failure) {
    qWarning() << "download folder refused:" << failure.what();
    co_return std::nullopt;
  }
  // A folder that exists but takes no files would only fail the next download.
  if (!chooser->isWritable(folder)) {
    qWarning() << "download folder refused: it takes no files";
    co_return std::nullopt;
  }
  co_return folder;
}

}  // namespace varnel::pages
