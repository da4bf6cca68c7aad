#pragma once

#include "varnel_core/download_item.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace varnel::browser {

// A download the web engine performs, as one of its "download" browser events reports it.
struct NativeDownload {
  // The engine's own id of the download, for cancelling it.
  QString engineId;
  // The record for the download list: id "<tab id>:<engine id>", the tab's privacy, the file name
  // taken from the engine's path, no total when the engine does not know it.
  DownloadItem item;
  // The file's first bytes, in the one event that carries them.
  std::optional<QByteArray> head;
  // All of it is there and it waits only to be kept ("transferred"): it runs on in the list, but there is
  // nothing left to pause.
  bool transferred = false;

  // None for an event that is not a well-formed download event, and for an engine state other than
  // 0 (running), 1 (failed or cancelled) and 2 (completed): an unknown state is never taken as done.
  // A failure whose "reason" is "diskFull" says the disk is full. A "head" that is not base64 text is
  // none.
  static std::optional<NativeDownload> fromEvent(const QString& tabId, bool isPrivate,
                                                 const nlohmann::ordered_json& event);
};

}  // namespace varnel::browser
