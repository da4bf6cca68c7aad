#pragma once

#include <QString>

namespace varnel::app {

// What the privacy panel shows about the active tab: whether it is a web page, its domain and
// whether the connection is encrypted.
struct PrivacyState {
  QString url;
  bool isPrivate = false;

  bool hasPage() const;
  bool isInternalPage() const { return !hasPage(); }
  bool isSecure() const;
  QString securityLabel() const;
  QString currentDomain() const;
};

}  // namespace varnel::app
