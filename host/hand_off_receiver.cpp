#include "host/hand_off_receiver.h"

namespace host {

bool receiveHandOff(const std::string& url, BrowserLinksChannel* links) {
  if (links == nullptr) {
    return false;
  }
  return url.empty() || links->append(url);
}

}  // namespace host
