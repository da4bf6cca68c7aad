#pragma once

#include "host/browser_links_channel.h"

#include <string>

namespace host {

// The running instance's answer to a hand-off that passed the message checks: refused (false) while
// there is no links channel or when the waiting URLs leave no room (see BrowserLinksChannel).
bool acceptsHandOff(const std::string& url, const BrowserLinksChannel* links);

// Takes a hand-off: false when it is refused as above; otherwise a non-empty URL is queued and the
// caller raises the window. The empty URL only raises it.
bool receiveHandOff(const std::string& url, BrowserLinksChannel* links);

}  // namespace host
