#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/filter_engine.h"
#include "library.h"

namespace adblock::testing {

// The page most requests of the tests come from.
inline constexpr const char* kPage = "https://news.example/";

inline constexpr std::string_view kFixtureManifest =
    R"({"format":1,"version":42,"updatedAt":"2026-01-02T03:04:00Z"})";

inline std::unique_ptr<engine::FilterEngine> engineFrom(std::string_view rules) {
  const std::string_view pieces[] = {rules};
  return engine::FilterEngine::build(pieces);
}

// What the engine over rules decides for one request: 0 allowed, 1 blocked, 2 a block overridden by an
// exception, -1 when the request cannot be built.
inline int decide(std::string_view rules, std::string_view url, std::string_view source,
                  std::string_view type = "script", std::string_view method = "GET") {
  auto engine = engineFrom(rules);
  auto request = engine::Request::make(url, source, type, method);
  if (!request) return -1;
  engine::CheckResult result = engine->check(*request);
  if (result.important) return 1;
  if (!result.blocked) return 0;
  return result.exception ? 2 : 1;
}

// A library over a small hand-written list instead of the embedded bundle.
inline std::unique_ptr<Library> libraryWith(std::string rules, LibraryHooks hooks = {}) {
  hooks.buildEngine = [rules] { return engineFrom(rules); };
  if (!hooks.manifest) hooks.manifest = [] { return kFixtureManifest; };
  return std::make_unique<Library>(std::move(hooks));
}

// The text of a returned string, released; "<null>" for a null result.
inline std::string take(char* s) {
  if (s == nullptr) return "<null>";
  std::string text(s);
  Library::releaseString(s);
  return text;
}

}  // namespace adblock::testing
