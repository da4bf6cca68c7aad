/*
 * Collects licence notices from registered sources and groups them by package. entries() awaits
 * the sources in turn and joins their results; packages() then turns that flat list into one
 * record per name.
 */
#include "varnel/app/license_registry.h"

#include <QDebug>

#include <algorithm>
#include <iterator>

namespace varnel::app {

LicenseRegistry::LicenseRegistry() {
  add(QStringLiteral("libraries"),
      []() -> QCoro::Task<std::vector<LicenseEntry>> { co_return libraryLicenseEntries(); });
}

LicenseRegistry& LicenseRegistry::instance() {
  static LicenseRegistry registry;
  return registry;
}

void LicenseRegistry::add(const QString& key, Source source) {
  const auto known = std::find_if(sources_.begin(), sources_.end(),
                                  [&key](const auto& entry) { return entry.first == key; });
  if (known != sources_.end()) {
    // Replacing in place keeps the key's original position in the listing.
    known->second = std::move(source);
    return;
  }
  sources_.emplace_back(key, std::move(source));
}

QCoro::Task<std::vector<LicenseEntry>> LicenseRegistry::entries() const {
  // A source may be replaced while an earlier one is awaited: walk a copy.
  const std::vector<std::pair<QString, Source>> sources = sources_;
  std::vector<LicenseEntry> all;
  for (const auto& [key, source] : sources) {
    try {
      // Awaited inside the loop's try, so a failure costs this source's entries and the walk goes
      // on.
      std::vector<LicenseEntry> some = co_await source();
      std::move(some.begin(), some.end(), std::back_inserter(all));
    } catch (const std::exception& failure) {
      qWarning() << "Licence notices of" << key << "could not be read:" << failure.what();
    }
  }
  co_return all;
}

QList<LicensePackage> LicenseRegistry::packages(const std::vector<LicenseEntry>& entries) {
  QList<LicensePackage> packages;
  for (const LicenseEntry& entry : entries) {
    for (const QString& name : entry.packages) {
      auto known = std::find_if(packages.begin(), packages.end(),
                                [&name](const LicensePackage& package) { return package.name == name; });
      if (known == packages.end()) {
        packages.append({name, {}});
        // append() may move the list's storage, so the iterator is taken anew.
        known = std::prev(packages.end());
      }
      known->texts.append(entry.text);
    }
  }
  // Names match exactly above but sort without case: "Qt" comes before "zlib", and "Foo" and "foo"
  // stay two packages in order of first mention.
  std::stable_sort(packages.begin(), packages.end(), [](const LicensePackage& a, const LicensePackage& b) {
    return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
  });
  return packages;
}

}  // namespace varnel::app
