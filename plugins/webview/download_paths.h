#pragma once

#include <QSet>
#include <QString>

namespace plugins::webview {

// The files the engine's running downloads are writing, so that two downloads of one name, or a
// download and a file already there, never share a path: the engine writes wherever it is told. A
// download held for the user's answer is written in a holding folder of the browser's own instead, so
// that nothing of it is in the user's folder before they agreed.
class DownloadPaths {
 public:
  // The engine writes a download under its name followed by this until the download completes.
  static inline const QString kPartialSuffix = QStringLiteral(".download");

  // Whatever a held download left in `holdingFolder` when the program last ended goes now.
  explicit DownloadPaths(QString holdingFolder);

  // A path in `folder` for the safe form of `name` that neither exists (a link counts, even a broken
  // one), nor is claimed, nor has the engine's partial file beside it, which would make the engine
  // number the name itself: the name itself, else "base (n).ext". Empty when every candidate is taken.
  QString claim(const QString& folder, const QString& name);
  void release(const QString& path);
  // A fresh path in the holding folder, which is made, readable by the user alone, when missing. Empty
  // when it cannot be made.
  QString holdingPath() const;
  // Moves a held download's finished file from the holding folder to its claimed `path`, or, when a
  // file took that name meanwhile, to the next free one, which it claims in its place. Answers where it
  // went; empty when it could not be moved, and then the held file is gone.
  QString moveIntoPlace(const QString& held, const QString& path);

 private:
  bool isFree(const QString& path) const;

  QString holdingFolder_;
  QSet<QString> claimed_;
};

}  // namespace plugins::webview
