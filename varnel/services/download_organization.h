#pragma once

#include <QString>
#include <QStringList>

namespace varnel::services {

// One planned move of a finished download into a category folder.
struct DownloadOrganizationEntry {
  QString downloadId{};
  // "Receipts", "Images", "Audio", "Video", "Archives", "Documents", "Code" or "Other".
  QString folder{};
};

struct DownloadOrganizationResult {
  int moved = 0;
  // Moves that were refused or failed.
  int failed = 0;
  QStringList notes{};
};

}  // namespace varnel::services
