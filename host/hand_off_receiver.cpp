/*
 * Decides on a received hand-off and queues its link; one that only raises the window needs the
 * channel to exist but no room in it.
 */
#include "host/hand_off_receiver.h"

namespace host {

namespace {

bool onlyRaises(const BrowserLink& link) { return link.kind == BrowserLink::Kind::open && link.text.empty(); }

}  // namespace

bool acceptsHandOff(const BrowserLink& link, const BrowserLinksChannel* links) {
  if (links == nullptr) {
    return false;
  }
  return onlyRaises(link) || links->hasRoomFor(link);
}

bool receiveHandOff(const BrowserLink& link, BrowserLinksChannel* links) {
  if (!acceptsHandOff(link, links)) {
    return false;
  }
  // links is not null here: acceptsHandOff has refused that case.
  return onlyRaises(link) || links->append(link);
}

}  // namespace host
