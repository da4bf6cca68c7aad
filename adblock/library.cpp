#include "library.h"

#include <malloc.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "allowed_hosts.h"
#include "cosmetic_script.h"
#include "engine/url.h"
#include "engine/utf8.h"

namespace adblock {

namespace {

// An argument as text: absent when the pointer is null, the bytes are not UTF-8, or there are more than limit
// of them. Never reads more than limit + 1 bytes, so an unterminated oversized buffer is not walked to its
// end.
std::optional<std::string_view> argument(const char* text, std::size_t limit) {
  if (text == nullptr) return std::nullopt;
  std::size_t length = strnlen(text, limit + 1);
  if (length > limit) return std::nullopt;
  std::string_view view(text, length);
  if (!engine::isValidUtf8(view)) return std::nullopt;
  return view;
}

// The strings of one member of the page data, by the rules for classes and ids: non-strings and overlong
// strings are skipped and do not count toward the limit.
std::vector<std::string> pageNames(const nlohmann::json& page, const char* member) {
  std::vector<std::string> names;
  if (!page.is_object()) return names;
  auto found = page.find(member);
  if (found == page.end() || !found->is_array()) return names;
  for (const nlohmann::json& element : *found) {
    if (names.size() == kMaxPageNames) break;
    if (!element.is_string()) continue;
    const auto& name = element.get_ref<const std::string&>();
    if (name.size() <= kMaxPageNameBytes) names.push_back(name);
  }
  return names;
}

std::unique_ptr<engine::FilterEngine> buildEmbeddedEngine() {
  const Bundle& bundle = embeddedBundle();
  const std::string_view lists[] = {bundle.easyList, bundle.easyPrivacy};
  std::unique_ptr<engine::FilterEngine> built = engine::FilterEngine::build(lists);
  // The build leaves megabytes of freed parsing scratch in small blocks between the engine's own; the pages
  // they free go back to the system rather than stay resident for the life of the process.
  malloc_trim(0);
  return built;
}

// A URL parsed once for as long as the same text keeps coming.
struct RememberedUrl {
  std::string text;
  bool valid = false;
  engine::ParsedUrl url;

  bool parse(std::string_view newText) {
    if (newText != text) {
      // Forgotten first, so that a fault part way leaves no answer filed under the wrong text.
      text.clear();
      valid = false;
      bool parsed = engine::parseUrl(newText, url);
      text.assign(newText);
      valid = parsed;
    }
    return valid;
  }
};

struct MatchScratch {
  RememberedUrl page;
  RememberedUrl source;
  engine::ParsedUrl request;
  engine::Request check;
};

}  // namespace

char* newString(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return nullptr;
  char* out = new char[text.size() + 1];
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

void Library::releaseString(char* s) noexcept { delete[] s; }

Library::Library(LibraryHooks hooks) : hooks_(std::move(hooks)) {}

const engine::FilterEngine* Library::ensureEngine() {
  // A failed build is final: the flag is set either way, so no later call tries again.
  std::call_once(engineOnce_, [this] {
    try {
      engine_ = hooks_.buildEngine();
    } catch (...) {
      engine_.reset();
    }
  });
  return engine_.get();
}

const engine::FilterEngine* Library::builtEngine() { return ensureEngine(); }

bool Library::initialize() { return ensureEngine() != nullptr; }

bool Library::configure(bool enabled, const char* allowedHostsJson) {
  auto json = argument(allowedHostsJson, kMaxAllowedHostsJsonBytes);
  if (!json) return false;
  auto hosts = parseAllowedHosts(*json);
  if (!hosts) return false;
  AllowedHostSet allowed(hosts->begin(), hosts->end());
  return settingsLock_.run(false, [&] {
    if (hooks_.whileSettingsLocked) hooks_.whileSettingsLocked();
    settings_.enabled = enabled;
    settings_.allowedHosts = std::move(allowed);
    return true;
  });
}

bool Library::pageFilteringApplies(std::optional<std::string_view> host, bool ignoreAllowedHosts) {
  if (!host) return false;
  return settingsLock_.run(false, [&] {
    if (hooks_.whileSettingsLocked) hooks_.whileSettingsLocked();
    if (!settings_.enabled) return false;
    if (ignoreAllowedHosts) return true;
    return !settings_.allowedHosts.contains(*host);
  });
}

bool Library::matches(const char* url, const char* sourceUrl, const char* pageUrl, const char* requestType,
                      const char* method, bool ignoreAllowedHosts) {
  auto urlText = argument(url, kMaxUrlBytes);
  auto sourceText = argument(sourceUrl, kMaxUrlBytes);
  // Browsers pass the page as the source of most requests, often as the very same text: checked once then.
  auto pageText = pageUrl == sourceUrl ? sourceText : argument(pageUrl, kMaxUrlBytes);
  auto typeText = argument(requestType, kMaxWordBytes);
  auto methodText = argument(method, kMaxWordBytes);
  if (!urlText || !sourceText || !pageText || !typeText || !methodText) return false;
  // Requests arrive by the thousand per page: the parsed URLs and the request live in per-thread buffers that
  // stop allocating once they have grown to the URLs a thread sees, and the page and source URLs, which
  // repeat from one request to the next, are parsed again only when they change.
  thread_local MatchScratch scratch;
  if (!scratch.page.parse(*pageText)) return false;
  if (!pageFilteringApplies(engine::httpHostView(scratch.page.url), ignoreAllowedHosts)) return false;
  const engine::FilterEngine* filterEngine = ensureEngine();
  if (filterEngine == nullptr) return false;
  return engineLock_.run(false, [&] {
    if (hooks_.whileEngineLocked) hooks_.whileEngineLocked();
    if (!engine::parseUrl(*urlText, scratch.request) || !engine::httpHostView(scratch.request)) return false;
    // Requests usually come from the top-level page itself, whose URL is parsed already.
    const engine::ParsedUrl* source = nullptr;
    if (*sourceText == *pageText) {
      source = &scratch.page.url;
    } else if (scratch.source.parse(*sourceText)) {
      source = &scratch.source.url;
    }
    scratch.check.assign(scratch.request, source, *typeText, *methodText);
    engine::CheckResult result = filterEngine->check(scratch.check);
    return result.important || (result.blocked && !result.exception);
  });
}

char* Library::cosmeticScript(const char* pageUrl, const char* domJson, bool ignoreAllowedHosts) {
  auto pageText = argument(pageUrl, kMaxUrlBytes);
  auto domText = argument(domJson, kMaxDomJsonBytes);
  if (!pageText || !domText) return nullptr;
  std::optional<std::string> pageHost = engine::httpHostOf(*pageText);
  if (!pageFilteringApplies(pageHost, ignoreAllowedHosts)) return nullptr;
  nlohmann::json page = nlohmann::json::parse(*domText, nullptr, false);
  if (page.is_discarded()) return nullptr;
  const engine::FilterEngine* filterEngine = ensureEngine();
  if (filterEngine == nullptr) return nullptr;
  return engineLock_.run(static_cast<char*>(nullptr), [&]() -> char* {
    if (hooks_.whileEngineLocked) hooks_.whileEngineLocked();
    engine::CosmeticResources resources = filterEngine->cosmeticResources(*pageText);
    std::vector<std::string> selectors = std::move(resources.hideSelectors);
    if (!resources.genericHide) {
      std::vector<std::string> classes = pageNames(page, "classes");
      std::vector<std::string> ids = pageNames(page, "ids");
      for (std::string& selector : filterEngine->hiddenClassIdSelectors(classes, ids, resources.exceptions)) {
        selectors.push_back(std::move(selector));
      }
    }
    std::string css = buildHidingCss(std::move(selectors));
    return newString(buildCosmeticScript(*pageText, css));
  });
}

char* Library::licenseNotice() { return newString(adblock::licenseNotice(embeddedBundle().license)); }

std::int64_t Library::bundleVersion() { return manifestVersion(hooks_.manifest()); }

char* Library::bundleDate() { return newString(manifestDate(hooks_.manifest())); }

Library& processLibrary() {
  static Library library(LibraryHooks{
      .buildEngine = buildEmbeddedEngine,
      .manifest = [] { return embeddedBundle().manifest; },
      .whileSettingsLocked = {},
      .whileEngineLocked = {},
  });
  return library;
}

}  // namespace adblock
