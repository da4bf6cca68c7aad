#pragma once

#include "foundation/time.h"
#include "varnel_core/download_status.h"

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <optional>

namespace varnel {

struct DownloadItemChanges {
  std::optional<QString> fileName{};
  std::optional<DownloadStatus> status{};
  std::optional<QString> mimeType{};
  std::optional<qint64> bytesReceived{};
  std::optional<qint64> totalBytes{};
  std::optional<QString> localPath{};
  std::optional<double> speedBytesPerSecond{};
  std::optional<QString> errorMessage{};
  std::optional<bool> isPaused{};
  std::optional<QString> safetyWarning{};
  std::optional<QString> detectedFileType{};
  std::optional<bool> requiresOpenConfirmation{};
  std::optional<foundation::Time> fileModifiedAt{};
  std::optional<bool> awaitingChoice{};
  std::optional<bool> awaitingCheck{};
};

// One download as the rows, the downloads page and the download manager's list show it.
struct DownloadItem {
  // A random UUID for downloads the download manager transfers itself; the tab id, ":" and the web
  // engine's download id for downloads the engine performs.
  QString id{};
  QString url{};
  // The name as shown and as saved.
  QString fileName{};
  DownloadStatus status = DownloadStatus::pending;
  std::optional<QString> mimeType{};
  qint64 bytesReceived = 0;
  std::optional<qint64> totalBytes{};
  std::optional<QString> localPath{};
  // Never stored.
  std::optional<double> speedBytesPerSecond{};
  std::optional<QString> errorMessage{};
  // Absent for downloads the web engine performs.
  std::optional<foundation::Time> createdAt{};
  // Private downloads are never stored.
  bool isPrivate = false;
  bool isPaused = false;
  std::optional<QString> safetyWarning{};
  std::optional<QString> detectedFileType{};
  bool requiresOpenConfirmation = false;
  // The saved file's modification time when the download completed, which with its size tells the file
  // from another put in its place. Absent in records of earlier versions and where it could not be read.
  std::optional<foundation::Time> fileModifiedAt{};
  // The file can run code and waits for the user's choice whether to keep it: nothing of it is in the
  // download folder meanwhile. A download still waiting when the program ends is cancelled.
  bool awaitingChoice = false;
  // Its first bytes are still to show whether the file can run code: nothing of it is in the download
  // folder meanwhile, and a download still unchecked when the program ends is cancelled too.
  bool awaitingCheck = false;

  // The id, URL, creation time and private flag are kept; no optional field can be cleared through a copy.
  DownloadItem copyWith(const DownloadItemChanges& changes) const;

  // bytesReceived / totalBytes clamped to 0..1 when the total is known and above 0.
  std::optional<double> progress() const;

  // An item without a creation time is written with the time of writing.
  nlohmann::ordered_json toJson() const;
  // "id", "url" and "fileName" must be text; an unknown status reads as failed; an unusable
  // "createdAt" reads as none; any other value of the wrong JSON type fails with FormatError.
  static DownloadItem fromJson(const nlohmann::ordered_json& json);
};

}  // namespace varnel
