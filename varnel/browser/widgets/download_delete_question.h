#pragma once

#include "varnel/services/download_file_check.h"

#include <QString>

#include <optional>

namespace varnel::browser {

// What Delete asks before it acts on a download. A completed download's file is named by its place on
// disk (its folder too when that is not the download folder), which a record could name differently;
// a file that is gone, changed or cannot be checked is said to stay, and only the download is removed.
struct DownloadDeleteQuestion {
  static inline const QString kFileKept =
      QStringLiteral("The file changed, so it stays on your device. Only the download was removed.");

  QString title;
  QString text;
  QString confirm;
  // The user is told that a file will be removed from the device.
  bool deletesFile = false;

  // `shownName`: the download's name as its row shows it; `check`: none for a download that did not
  // complete.
  static DownloadDeleteQuestion of(const QString& shownName,
                                   const std::optional<services::DownloadFileCheck>& check);
};

}  // namespace varnel::browser
