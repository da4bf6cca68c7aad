#pragma once

#include <QWebEngineUrlRequestInfo>

namespace plugins::adblock {

// The filter engine's word for the kind of resource Qt reports, or null for a top-level navigation,
// which is never filtered as a request (the library checks the page itself).
const char* requestTypeWord(QWebEngineUrlRequestInfo::ResourceType type);

}  // namespace plugins::adblock
