/*
 * Reads single fields out of the manifest text and composes the licence notice. Each manifest
 * getter parses the text anew and keeps no state, and a malformed manifest, a missing field or a
 * wrong type gives the getter's neutral value, not an error.
 */
#include "bundle.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace adblock {

namespace {

nlohmann::json parseManifest(std::string_view manifest) {
  return nlohmann::json::parse(manifest, nullptr, false);
}

}  // namespace

// The version macro must expand to a string literal, as the two are joined at compile time.
std::string_view filterEngineName() { return "Varnel filter engine " VARNEL_ADBLOCK_ENGINE_VERSION; }

std::int64_t manifestVersion(std::string_view manifest) {
  nlohmann::json value = parseManifest(manifest);
  if (value.is_discarded() || !value.is_object()) return 0;
  auto found = value.find("version");
  if (found == value.end()) return 0;
  // is_number_integer() is also true for unsigned values, hence the second test; this branch takes
  // the negative numbers.
  if (found->is_number_integer() && !found->is_number_unsigned()) return found->get<std::int64_t>();
  if (found->is_number_unsigned()) {
    auto number = found->get<std::uint64_t>();
    // 9223372036854775807 still passes; one more would turn negative in the cast, so it gives 0.
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(number);
    }
  }
  return 0;
}

std::string manifestDate(std::string_view manifest) {
  nlohmann::json value = parseManifest(manifest);
  if (value.is_discarded() || !value.is_object()) return {};
  auto found = value.find("updatedAt");
  if (found == value.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

std::string licenseNotice(std::string_view license) {
  std::string notice = "Varnel Linux binding for ";
  notice += filterEngineName();
  notice += ". Corresponding sources are bundled in data/adblock/source.\n\n";
  notice += license;
  return notice;
}

}  // namespace adblock
