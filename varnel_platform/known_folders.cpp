/*
 * Keeps the process's current KnownFolders behind one pointer and picks a start folder from it.
 * Each override saves the pointer and puts it back, so nested overrides must end in reverse order.
 */
#include "varnel_platform/known_folders.h"

#include "varnel_platform/system_known_folders.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace varnel::platform {

namespace {

// Returns the pointer by reference so that KnownFoldersOverride can replace it.
KnownFolders*& current() {
  static SystemKnownFolders system;
  static KnownFolders* folders = &system;
  return folders;
}

}  // namespace

KnownFolders& currentKnownFolders() { return *current(); }

QString pickerStartFolder(PickerFolder preferred) {
  const KnownFolders& folders = currentKnownFolders();
  const std::array<std::optional<QString>, 2> order =
      preferred == PickerFolder::downloads ? std::array{folders.downloads(), folders.documents()}
                                           : std::array{folders.documents(), folders.downloads()};
  for (const std::optional<QString>& folder : order) {
    // A reported folder may be missing on disk, in which case the next is tried.
    if (folder && QFileInfo(*folder).isDir()) return *folder;
  }
  return QDir::homePath();
}

KnownFoldersOverride::KnownFoldersOverride(KnownFolders& folders) : previous_(current()) {
  current() = &folders;
}

KnownFoldersOverride::~KnownFoldersOverride() { current() = previous_; }

}  // namespace varnel::platform
