#pragma once

#include <QWebEnginePage>

#include <vector>

namespace plugins::webview {

// The protocol's kind for a page that goes on downloading files without the user asking for them.
inline constexpr int kMultipleAutomaticDownloadsKind = 7;

// The protocol's permission kind numbers the app is asked about for one Qt feature request; all must be
// allowed. An empty list means the feature has no kind of its own and is denied without asking.
std::vector<int> permissionKindsFor(QWebEnginePage::Feature feature);

}  // namespace plugins::webview
