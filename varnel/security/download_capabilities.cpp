#include "varnel/security/download_capabilities.h"

namespace varnel::security {

DownloadCapabilities DownloadCapabilities::detect() {
  // Transfers run inside the app's process, so they stop when it quits.
  return DownloadCapabilities{
      .canPauseAndResume = true, .canOpenFiles = true, .canTransferInBackground = false};
}

}  // namespace varnel::security
