#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/filter_engine.h"
#include "library.h"

namespace adblock::testing {

inline constexpr std::string_view kFixtureManifest =
    R"({"format":1,"version":42,"updatedAt":"2026-01-02T03:04:00Z"})";

inline std::unique_ptr<engine::FilterEngine> engineFrom(std::string_view rules) {
  const std::string_view pieces[] = {rules};
  return engine::FilterEngine::build(pieces);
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
