#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace adblock {

// The data built into the library: the two filter lists, the manifest that describes them, the licence text,
// and the public suffix list as published.
struct Bundle {
  std::string_view easyList;
  std::string_view easyPrivacy;
  std::string_view manifest;
  std::string_view license;
  std::string_view publicSuffixes;
};

const Bundle& embeddedBundle();

// The name and version of the filter engine in this build, as the licence notice states them.
std::string_view filterEngineName();

// The manifest's "version" when it is an integer that fits 64 signed bits, else 0.
std::int64_t manifestVersion(std::string_view manifest);
// The manifest's "updatedAt" when it is a string, else empty.
std::string manifestDate(std::string_view manifest);
std::string licenseNotice(std::string_view license);

}  // namespace adblock
