#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "breakable_lock.h"
#include "bundle.h"
#include "engine/filter_engine.h"

namespace adblock {

inline constexpr std::size_t kMaxUrlBytes = 32768;
inline constexpr std::size_t kMaxWordBytes = 40;
inline constexpr std::size_t kMaxAllowedHostsJsonBytes = 131072;
inline constexpr std::size_t kMaxDomJsonBytes = 1048576;
inline constexpr std::size_t kMaxPageNames = 3000;
inline constexpr std::size_t kMaxPageNameBytes = 256;

// Seams for tests: the engine the library builds, the manifest it reports, and calls made while each lock is
// held (where a test throws to see the lock break).
struct LibraryHooks {
  std::function<std::unique_ptr<engine::FilterEngine>()> buildEngine;
  std::function<std::string_view()> manifest;
  std::function<void()> whileSettingsLocked;
  std::function<void()> whileEngineLocked;
};

// Everything behind the C interface, with the same arguments and results. The process has one, built from the
// embedded bundle; tests make their own over small lists. Strings handed out come from newString and go back
// through releaseString.
class Library {
 public:
  explicit Library(LibraryHooks hooks);

  bool initialize();
  bool configure(bool enabled, const char* allowedHostsJson);
  bool matches(const char* url, const char* sourceUrl, const char* pageUrl, const char* requestType,
               const char* method, bool ignoreAllowedHosts);
  char* cosmeticScript(const char* pageUrl, const char* domJson, bool ignoreAllowedHosts);
  char* licenseNotice();
  std::int64_t bundleVersion();
  char* bundleDate();

  // The engine once built, or null; for tools that want more than the C interface's yes or no.
  const engine::FilterEngine* builtEngine();

  static void releaseString(char* s) noexcept;

 private:
  // Looked up by a view of the page's host, without copying it.
  using AllowedHostSet = std::set<std::string, std::less<>>;
  struct Settings {
    bool enabled = true;
    AllowedHostSet allowedHosts;
  };

  // host: the page's http or https host, or nothing for any other page.
  bool pageFilteringApplies(std::optional<std::string_view> host, bool ignoreAllowedHosts);
  const engine::FilterEngine* ensureEngine();

  LibraryHooks hooks_;
  BreakableLock settingsLock_;
  Settings settings_;
  BreakableLock engineLock_;
  std::once_flag engineOnce_;
  std::unique_ptr<engine::FilterEngine> engine_;
};

// The text as a C string the caller owns, or null when it holds a NUL byte and so cannot be handed out whole.
char* newString(std::string_view text);

// The process-wide library over the embedded bundle.
Library& processLibrary();

}  // namespace adblock
