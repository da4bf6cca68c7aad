#pragma once

#include <QHash>
#include <QString>

namespace varnel::browser {

// Any script of a page can post a file to save, at any time and as often as it likes. A page is asked
// about only after the user acted on it (clicked, pressed a key or touched it in its tab), and each such
// input lets it ask once: a page whose question was answered or dismissed asks again only after the
// user's next input. The input counts for the site it was made on, so a page the tab moved to since
// waits for an input of its own.
class PageFileGate {
 public:
  // The user acted on the page of `tabId`, which shows `pageUrl`.
  void noteInput(const QString& tabId, const QString& pageUrl);
  // Whether the page of `tabId` at `pageUrl` may ask now; true uses the input up.
  bool admit(const QString& tabId, const QString& pageUrl);
  void forget(const QString& tabId);

 private:
  // Tab id to the origin of the page the user last acted on, until a question uses it.
  QHash<QString, QString> inputOrigins_;
};

}  // namespace varnel::browser
