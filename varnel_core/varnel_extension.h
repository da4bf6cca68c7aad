#pragma once

#include "foundation/time.h"
#include "varnel_core/extension_manifest.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace varnel {

struct VarnelExtensionChanges {
  std::optional<bool> enabled{};
};

// An installed extension.
struct VarnelExtension {
  ExtensionManifest manifest{};
  bool enabled = false;
  foundation::Time installedAt{};

  VarnelExtension copyWith(const VarnelExtensionChanges& changes) const;

  // The manifest's keys followed by "enabled" and "installedAt".
  nlohmann::ordered_json toFullJson() const;
  // The manifest's rules; "enabled" is false when absent; anything in "installedAt" that is not a
  // time gives the current time.
  static VarnelExtension fromFullJson(const nlohmann::ordered_json& json);
};

}  // namespace varnel
