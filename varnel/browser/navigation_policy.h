#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace varnel::browser {

// What may happen with an address a page asks to open in a new window.
enum class NavigationDisposition {
  allow,     // may load in a browser tab
  block,     // must not load anywhere
  external,  // belongs to an outside application (mail, phone, messaging, app stores); never loaded in a tab
};

// "NavigationDisposition.allow" and so on.
QString toString(NavigationDisposition disposition);

// The single test of what a tab may load. Both operations are pure functions of their input.
class NavigationPolicy {
 public:
  // Host names are matched in lower case, each also blocking its subdomains.
  explicit NavigationPolicy(QSet<QString> blockedHosts = {});

  // The policy the app runs with: no web host is blocked.
  static const NavigationPolicy& standard();

  // The gate every address passes before it is loaded, opened, stored as a web address or compared by
  // origin: foundation::webUrl.
  static std::optional<QUrl> webUri(const QString& text);

  NavigationDisposition decide(const QString& url) const;

 private:
  bool isBlockedHost(const QString& host) const;

  QSet<QString> blockedHosts_;
};

}  // namespace varnel::browser
