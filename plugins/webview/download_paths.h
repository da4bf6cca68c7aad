#pragma once

#include <QSet>
#include <QString>

namespace plugins::webview {

// The files the engine's running downloads are writing, so that two downloads of one name, or a
// download and a file already there, never share a path: the engine writes wherever it is told.
class DownloadPaths {
 public:
  // A path in `folder` for the safe form of `name` that neither exists (a link counts, even a broken
  // one) nor is claimed: the name itself, else "base (n).ext". Empty when every candidate is taken.
  QString claim(const QString& folder, const QString& name);
  void release(const QString& path);

 private:
  bool isFree(const QString& path) const;

  QSet<QString> claimed_;
};

}  // namespace plugins::webview
