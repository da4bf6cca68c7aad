/*
 * Turns Qt's resource types into the words that requests are matched under, folding related types
 * into one word. Callers must test for null before using the result; RequestFilter lets such a
 * request pass unmatched.
 */
#include "plugins/adblock/request_type_word.h"

namespace plugins::adblock {

const char* requestTypeWord(QWebEngineUrlRequestInfo::ResourceType type) {
  using Info = QWebEngineUrlRequestInfo;
  switch (type) {
    case Info::ResourceTypeMainFrame:
    case Info::ResourceTypeNavigationPreloadMainFrame:
      return nullptr;
    case Info::ResourceTypeSubFrame:
    case Info::ResourceTypeNavigationPreloadSubFrame:
      return "subdocument";
    case Info::ResourceTypeStylesheet:
      return "stylesheet";
    case Info::ResourceTypeScript:
    // Workers of each kind are loaded as script files, so script rules cover them.
    case Info::ResourceTypeWorker:
    case Info::ResourceTypeSharedWorker:
    case Info::ResourceTypeServiceWorker:
      return "script";
    case Info::ResourceTypeImage:
    case Info::ResourceTypeFavicon:
      return "image";
    case Info::ResourceTypeFontResource:
      return "font";
    case Info::ResourceTypeObject:
    case Info::ResourceTypePluginResource:
      return "object";
    case Info::ResourceTypeMedia:
      return "media";
    case Info::ResourceTypeXhr:
      return "xmlhttprequest";
    case Info::ResourceTypePing:
      return "ping";
    case Info::ResourceTypeWebSocket:
      return "websocket";
    case Info::ResourceTypeSubResource:
    case Info::ResourceTypePrefetch:
    case Info::ResourceTypeCspReport:
    case Info::ResourceTypeUnknown:
      return "other";
  }
  // Reached by a value that has no case above. Leaving out a default label lets the compiler warn
  // when an enumerator is not handled.
  return "other";
}

}  // namespace plugins::adblock
