#pragma once

#include <QString>

namespace varnel::browser {

// Loads an image the page pointed at as the page would, in the tab's own view (its profile, cookies and
// engine rules), so the app never fetches an address a page chose with its own HTTP client. Run in the
// isolated world, the script settles to "loaded" or "failed"; it gives up after kSeconds.
class ImageCheckScript {
 public:
  static constexpr int kSeconds = 10;

  static QString forUrl(const QString& url);
};

}  // namespace varnel::browser
