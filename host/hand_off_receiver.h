#pragma once

#include "host/browser_link.h"
#include "host/browser_links_channel.h"

namespace host {

// The running instance's answer to a hand-off that passed the message checks: refused (false) while
// there is no links channel or when the waiting links leave no room (see BrowserLinksChannel).
bool acceptsHandOff(const BrowserLink& link, const BrowserLinksChannel* links);

// Takes a hand-off: false when it is refused as above; otherwise an address or a sentence is queued and
// the caller raises the window. The empty address only raises it.
bool receiveHandOff(const BrowserLink& link, BrowserLinksChannel* links);

}  // namespace host
