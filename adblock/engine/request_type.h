#pragma once

#include <cstdint>
#include <string_view>

namespace adblock::engine {

// One bit per resource type, so a filter's type options fold into one mask that a request tests with a single
// AND.
enum RequestType : std::uint32_t {
  kOther = 1u << 0,
  kScript = 1u << 1,
  kImage = 1u << 2,
  kStylesheet = 1u << 3,
  kObject = 1u << 4,
  kSubdocument = 1u << 5,
  kXmlHttpRequest = 1u << 6,
  kPing = 1u << 7,
  kMedia = 1u << 8,
  kFont = 1u << 9,
  kWebsocket = 1u << 10,
  kDocument = 1u << 11,
  kPopup = 1u << 12,
};

// What a filter without type options applies to: every sub-resource, but never a page load or a popup.
inline constexpr std::uint32_t kDefaultTypes = (1u << 11) - 1;
inline constexpr std::uint32_t kAllTypes = (1u << 13) - 1;

// The type of a request from the words that browsers and their extension interfaces use; anything unknown is
// "other", which only filters without a type restriction (or with $other) match.
RequestType requestTypeFromWord(std::string_view word);

// The mask of a filter option naming a type ("script", "xhr", "frame", ...), or 0 when the word is no type.
std::uint32_t typeMaskFromOption(std::string_view option);

}  // namespace adblock::engine
