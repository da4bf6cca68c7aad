#pragma once

#include "varnel_core/download_item.h"

#include <QRgb>
#include <QString>

#include <optional>

namespace varnel::browser {

// What a download row shows for one download, computed from the record alone.
struct DownloadRowLook {
  static constexpr QRgb kImageAccent = 0xFF6D8DAF;
  static constexpr QRgb kFileAccent = 0xFF819775;
  static constexpr QRgb kFinishedCheck = 0xFF63866E;

  enum class Toggle { none, pause, resume };

  bool running = false;   // pending or active
  bool finished = false;  // completed
  bool image = false;
  QRgb accent = kFileAccent;
  // The stored name decoded for reading; dialogs that act on the file show the stored name.
  QString name;
  QString sizeText;
  QString stateText;
  // Shown while running: the share done, or none for a bar that moves without a value.
  std::optional<double> progress;
  std::optional<QString> warning;
  std::optional<QString> error;
  Toggle toggle = Toggle::none;
  bool showCancel = false;
  bool showRetry = false;
  bool renameEnabled = false;
  bool deleteEnabled = false;
  // A tap opens the file; otherwise it opens the downloads page.
  bool tapOpensFile = false;

  // `canPause`: the download manager runs the transfer itself.
  static DownloadRowLook of(const DownloadItem& item, bool canPause);
  // "Waiting for your choice", "Paused", or the status in words.
  static QString stateTextOf(const DownloadItem& item);
};

}  // namespace varnel::browser
