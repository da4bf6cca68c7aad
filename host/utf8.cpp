/*
 * Checks UTF-8 and cuts arguments to a length counted in UTF-16 units, without converting the
 * text. Both public paths walk the bytes with decodeAt, which gives one code point and its byte
 * length at a time, so offsets always stand at the start of a sequence.
 */
#include "host/utf8.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace host {

namespace {

constexpr std::size_t kMaxArgumentUnits = 32767;

struct Decoded {
  char32_t codePoint = 0;
  std::size_t length = 0;
};

// The code point starting at offset, or nothing when the bytes there are not a valid UTF-8 sequence.
std::optional<Decoded> decodeAt(std::string_view text, std::size_t offset) {
  // Goes through an unsigned byte because char may be signed, which would upset the comparisons
  // and shifts below.
  const auto byteAt = [&](std::size_t index) { return static_cast<std::uint8_t>(text[index]); };
  const std::uint8_t lead = byteAt(offset);
  if (lead < 0x80) {
    return Decoded{lead, 1};
  }
  std::size_t length = 0;
  char32_t codePoint = 0;
  // The smallest code point that needs this many bytes; anything lower is an overlong form.
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    codePoint = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    codePoint = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    codePoint = lead & 0x07;
    minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (offset + length > text.size()) {
    return std::nullopt;
  }
  for (std::size_t index = 1; index < length; ++index) {
    const std::uint8_t next = byteAt(offset + index);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    // Each following byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // The bytes C0 80 decode to 0, below the minimum of 0x80, and are refused here.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return std::nullopt;
  }
  return Decoded{codePoint, length};
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::optional<Decoded> decoded = decodeAt(text, offset);
    if (!decoded) {
      return false;
    }
    offset += decoded->length;
  }
  return true;
}

std::string argumentUtf8(std::string_view raw) {
  std::size_t offset = 0;
  std::size_t units = 0;
  while (offset < raw.size()) {
    const std::optional<Decoded> decoded = decodeAt(raw, offset);
    if (!decoded) {
      return {};
    }
    // Code points above U+FFFF take a surrogate pair in UTF-16.
    const std::size_t width = decoded->codePoint > 0xFFFF ? 2 : 1;
    // At 32,766 units a pair would be split and the result is empty; at 32,767 the pair falls
    // wholly outside and the text before it is returned.
    if (units + width > kMaxArgumentUnits) {
      // A pair cut in half is not valid text, so then the whole argument becomes empty, as a strict
      // conversion of the cut text would make it.
      if (width == 2 && units + 1 == kMaxArgumentUnits) {
        return {};
      }
      return std::string(raw.substr(0, offset));
    }
    units += width;
    offset += decoded->length;
  }
  return std::string(raw);
}

// An argument that cannot be converted stays as an empty string, so positions match the input.
std::vector<std::string> argumentsUtf8(const std::vector<std::string>& arguments) {
  std::vector<std::string> converted;
  converted.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    converted.push_back(argumentUtf8(argument));
  }
  return converted;
}

}  // namespace host
