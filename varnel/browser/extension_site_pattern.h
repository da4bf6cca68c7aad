#pragma once

#include <QString>

#include <optional>

namespace varnel::browser {

// Which pages a user's site pattern names. Case does not matter; a leading "http://" or "https://" and
// a path are ignored. "*" is every web page, "example.com" that host only, "*.example.com" that host and
// every host under it. Anything else (a port, a query, a star elsewhere, a name that is no host) names
// no page at all.
class ExtensionSitePattern {
 public:
  explicit ExtensionSitePattern(const QString& pattern);

  // `host` as the page's address gives it: lower case, international names in their ASCII form.
  bool matches(const QString& host) const;

  // The host of an http or https address; nothing for any other address.
  static std::optional<QString> pageHost(const QString& url);

 private:
  enum class Kind { everySite, host, hostAndSubdomains, nothing };

  Kind kind_ = Kind::nothing;
  QString host_;
};

}  // namespace varnel::browser
