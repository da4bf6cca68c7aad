#include "host/hand_off_receiver.h"

namespace host {

bool acceptsHandOff(const std::string& url, const BrowserLinksChannel* links) {
  if (links == nullptr) {
    return false;
  }
  return url.empty() || links->hasRoomFor(url);
}

bool receiveHandOff(const std::string& url, BrowserLinksChannel* links) {
  if (!acceptsHandOff(url, links)) {
    return false;
  }
  return url.empty() || links->append(url);
}

}  // namespace host
