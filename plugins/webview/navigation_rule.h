#pragma once

#include <QUrl>

namespace plugins::webview {

// What a view may show at the top level: a web address with a host, no user information and a port in
// 1..65535, exactly "about:blank", or a blob address. Everything else (internal pages, files, data and
// javascript addresses, other applications' schemes) is refused and reported as a blocked navigation;
// the app applies the same rule to what it loads, this keeps pages from leaving it by links or redirects.
// A web address whose path holds an escaped NUL ("%00") is refused too: the web engine reads it as no
// address, and a load of it would neither start nor fail.
bool isAllowedTopLevelUrl(const QUrl& url);

}  // namespace plugins::webview
