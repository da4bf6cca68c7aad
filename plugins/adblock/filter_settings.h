#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

namespace plugins::adblock {

// The user's settings as last accepted by the library, kept on the UI thread so that a page the library
// would not filter anyway is not even looked at.
struct FilterSettings {
  bool enabled = true;
  QSet<QString> allowedHosts;

  // Whether filtering applies to a page at this address: blocking on, an http or https address, and a
  // host (compared whole, without trailing dots, in lower case) the user did not allow.
  bool appliesTo(const QUrl& pageUrl) const;

  // A host as allowed hosts are kept and compared: lower case, without trailing dots.
  static QString normalizedHost(const QString& host);
};

}  // namespace plugins::adblock
