#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace varnel::app {

// One entry of the app's licence list: the packages it covers and their notice.
struct LicenseEntry {
  QStringList packages;
  QString text;
};

// A package as the licence page lists it, with the notices of every entry that names it.
struct LicensePackage {
  QString name;
  QStringList texts;
};

// The program's open-source licence notices. Qt keeps no such list, so the parts of the program that
// bring their own notices register a source here, once per process; the libraries the program links are
// registered from the start, with the texts of their Debian packages.
class LicenseRegistry {
 public:
  using Source = std::function<QCoro::Task<std::vector<LicenseEntry>>()>;

  static LicenseRegistry& instance();

  // Registers `source` under `key`. A source registered again under the same key (a service created
  // anew) replaces the earlier one, so its entries are listed once.
  void add(const QString& key, Source source);
  // The entries of every source in the order they were first registered. A source that fails is left
  // out.
  QCoro::Task<std::vector<LicenseEntry>> entries() const;

  // Each package the entries name once, in case-insensitive name order, with its notices in entry order.
  static QList<LicensePackage> packages(const std::vector<LicenseEntry>& entries);

 private:
  LicenseRegistry();

  std::vector<std::pair<QString, Source>> sources_;
};

// The notices of the libraries the program links, taken from their Debian packages when it was built.
std::vector<LicenseEntry> libraryLicenseEntries();

}  // namespace varnel::app
