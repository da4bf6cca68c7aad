#pragma once

#include <QString>

#include <optional>

namespace varnel::platform {

// The user's well-known folders as the desktop names them (xdg-user-dirs on Linux).
class KnownFolders {
 public:
  virtual ~KnownFolders() = default;
  // The user's own Downloads folder; none when the desktop has none, which includes a Downloads
  // folder set to the home folder itself (xdg-user-dirs does that when the user turns it off).
  virtual std::optional<QString> downloads() const = 0;
  // The user's Documents folder; none when the desktop reports none.
  virtual std::optional<QString> documents() const = 0;
};

// The known folders of the whole process: the desktop's unless a KnownFoldersOverride is in place.
// Process-wide rather than a provider because the download rules that need it are static and called
// from places that hold no container.
KnownFolders& currentKnownFolders();

// Where a file or folder picker opens: the first of the user's Downloads and Documents folders that
// exists, `preferred` first, else the home folder. A picker given no folder opens in the folder the
// program happened to be started from, which means nothing to the user.
enum class PickerFolder { downloads, documents };
QString pickerStartFolder(PickerFolder preferred);

// Replaces the process's known folders for its own lifetime (tests), restoring the previous ones.
class KnownFoldersOverride {
 public:
  explicit KnownFoldersOverride(KnownFolders& folders);
  ~KnownFoldersOverride();
  KnownFoldersOverride(const KnownFoldersOverride&) = delete;
  KnownFoldersOverride& operator=(const KnownFoldersOverride&) = delete;

 private:
  KnownFolders* previous_;
};

}  // namespace varnel::platform
