#pragma once

#include "varnel/adblock.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace plugins::adblock {

// The ad-block library, loaded at run time so that the program starts without it (protection then shows
// as unavailable). Every call may come from any thread. Until initialize() has built the filter engine,
// matches() and cosmeticScript() answer "nothing to filter" at once instead of building it inside the
// call, so no request and no page ever waits for the build.
class AdblockLibrary {
 public:
  // The library beside the program: adblock/ in the program's folder.
  static QString defaultPath();
  // Null when the file cannot be loaded or lacks one of its functions.
  static std::shared_ptr<AdblockLibrary> load(const QString& path);

  // Builds the filter engine from megabytes of rules, so never on the UI thread. True when it was built.
  bool initialize();
  bool engineReady() const { return state_.load(std::memory_order_acquire) == State::ready; }
  bool engineFailed() const { return state_.load(std::memory_order_acquire) == State::failed; }

  // allowedHostsJson is a JSON array of host names. False when the library refused the settings.
  bool configure(bool enabled, const QByteArray& allowedHostsJson) const;
  bool matches(const QByteArray& url, const QByteArray& sourceUrl, const QByteArray& pageUrl,
               const char* requestType, const QByteArray& method) const;
  // The script that hides the page's ad elements, or nothing when the page is not filtered.
  std::optional<QByteArray> cosmeticScript(const QByteArray& pageUrl, const QByteArray& domJson) const;
  QString licenseNotice() const;
  qint64 bundleVersion() const;
  QString bundleDate() const;

 private:
  enum class State { building, ready, failed };

  explicit AdblockLibrary(const QString& path);
  bool resolve();
  // Takes a string the library returned and hands it back to the library.
  std::optional<QByteArray> take(char* text) const;

  QLibrary file_;
  decltype(&varnel_adblock_initialize) initialize_ = nullptr;
  decltype(&varnel_adblock_configure) configure_ = nullptr;
  decltype(&varnel_adblock_matches) matches_ = nullptr;
  decltype(&varnel_adblock_cosmetic_script) cosmeticScript_ = nullptr;
  decltype(&varnel_adblock_free) free_ = nullptr;
  decltype(&varnel_adblock_license_notice) licenseNotice_ = nullptr;
  decltype(&varnel_adblock_bundle_version) bundleVersion_ = nullptr;
  decltype(&varnel_adblock_bundle_date) bundleDate_ = nullptr;
  std::atomic<State> state_{State::building};
};

}  // namespace plugins::adblock
