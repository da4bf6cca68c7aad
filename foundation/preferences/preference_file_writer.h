#pragma once

#include <QByteArray>
#include <QString>

namespace foundation {

// Replaces a preference file as a whole: the text goes to a temporary file beside it, named after the
// file with ".varnel-save-" and six letters or digits, which is synced and then renamed over the file.
// Needs nothing but the path, so it may run on a worker thread.
class PreferenceFileWriter {
 public:
  struct Outcome {
    bool ok = false;
    // Why the file could not be written, as the user reads it; empty when it was written.
    QString failure;
  };

  static Outcome write(const QString& path, const QByteArray& text);

  // Why the file's folder cannot be used, as the user reads it: it could not be created (created false)
  // or written, with the system's error number.
  static QString folderFailure(const QString& folder, bool created, int error);

  // Whether `name`, in the file's folder, is a temporary file a killed writer of `fileName` left.
  static bool isLeftover(const QString& fileName, const QString& name);
};

}  // namespace foundation
