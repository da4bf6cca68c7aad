#pragma once

namespace varnel::security {

// What the platform's download handling can do, for the download views to show or hide controls.
struct DownloadCapabilities {
  bool canPauseAndResume = false;
  bool canOpenFiles = false;
  bool canTransferInBackground = false;

  static DownloadCapabilities detect();
};

}  // namespace varnel::security
