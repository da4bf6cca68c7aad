#pragma once

#include <QString>

namespace varnel::services {

// What Delete would do with a completed download's file, read before the user is asked.
struct DownloadFileCheck {
  enum class State {
    // The file at the path is the one the download saved (its size and modification time are those
    // the record holds): Delete removes it.
    saved,
    // Something else is there (another size or modification time, a folder, a link): it stays.
    changed,
    // The record holds no modification time to compare with (an earlier version wrote it), or a path
    // relative to no folder: it stays.
    unchecked,
    // Nothing is there.
    missing,
  };

  State state = State::missing;
  // Where the file is, normalised; a relative path as the record gives it.
  QString path;
  // The path lies directly in the download folder the setting names.
  bool inDownloadFolder = false;
};

// The completed downloads' files that a clearing with files found there and left, by why each stays.
struct KeptFiles {
  // Another size or modification time than the download's, or something else in the file's place.
  int changed = 0;
  // No modification time to compare with, or a relative path.
  int unchecked = 0;
};

}  // namespace varnel::services
