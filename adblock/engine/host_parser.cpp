/*
 * Brings a host name to one canonical spelling: a lower-case ASCII domain, a dotted IPv4 address
 * or a bracketed IPv6 address, or nothing when it is unusable. parseHost returns canonical domains
 * straight away and sends bracketed text to parseIpv6. Other input is percent-decoded, lower-cased
 * and converted label by label to punycode, then checked for forbidden bytes, and read as IPv4 if
 * its last label is a number. The checks come after the decoding, so an escaped character is
 * judged like a plain one.
 */
#include "engine/host_parser.h"

#include <libpsl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/ascii.h"
#include "engine/utf8.h"

namespace adblock::engine {

namespace {

// The -1 for a character that is no digit doubles as the end mark in the callers' loops.
// parseIpv4Number uses it for every radix and compares the digit with the radix itself.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes once, left to right: "%2541" becomes "%41" and not "A". A malformed or cut-off escape is
// copied as it stands, and the "%" that remains makes parseHost refuse the host.
std::string percentDecode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && hexValue(input[i + 1]) >= 0 &&
        hexValue(input[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(input[i + 1]) * 16 + hexValue(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

// "%" is in the list so that anything still escaped after decoding is refused. Bytes from 0x80 up
// need no case, as toAsciiDomain returns ASCII.
bool isForbiddenDomainByte(unsigned char c) {
  if (c <= 0x20 || c == 0x7f) return true;
  switch (c) {
    case '#':
    case '%':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// One IPv4 part in decimal, octal (leading 0) or hexadecimal (0x); nothing when it is not a number.
std::optional<std::uint64_t> parseIpv4Number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  // "0x" without digits is accepted and gives 0, since the loop below then has nothing to read.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    // A single "0" stays decimal. "010" is read as 8, and "08" is refused because 8 is no octal
    // digit.
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : part) {
    int digit = hexValue(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Capping keeps long digit runs from overflowing 64 bits. The cap, just under 2^40, is still
    // above the largest limit parseIpv4 allows, 2^32, so a capped number is refused there.
    if (value > 0xffffffffull * 256) value = 0xffffffffull * 256;
  }
  return value;
}

bool endsInNumber(std::string_view host) {
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      labels.push_back(host.substr(start, i - start));
      start = i + 1;
    }
  }
  // One trailing dot is ignored, so "1.2." is judged by its "2".
  if (labels.back().empty()) {
    if (labels.size() == 1) return false;
    labels.pop_back();
  }
  std::string_view last = labels.back();
  // Digits alone are enough, even where they make no valid number: "a.09" counts as numeric, and
  // parseHost then refuses it instead of taking it for a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parseIpv4Number(last).has_value() && last.size() >= 2 && last[0] == '0' &&
         (last[1] == 'x' || last[1] == 'X');
}

std::optional<std::string> parseIpv4(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      parts.push_back(host.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto number = parseIpv4Number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // With three parts the shift is 8 * (5 - 3) = 16, so the last part must stay below 65536, two
  // bytes. The parts before it have one byte each.
  std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!out.empty()) out.push_back('.');
    out += std::to_string((address >> shift) & 0xff);
  }
  return out;
}

// Expects the text between the brackets and returns the address with brackets and in its shortest
// form. Pieces are filled from the left, and those after a "::" are moved to the right end
// afterwards.
std::optional<std::string> parseIpv6(std::string_view input) {
  std::array<std::uint16_t, 8> pieces{};
  std::size_t pieceIndex = 0;
  std::optional<std::size_t> compress;
  std::size_t i = 0;
  // Reads past the end give NUL, which is neither digit, colon nor dot, so the look-ahead below
  // needs no bounds checks.
  auto at = [&](std::size_t k) { return k < input.size() ? input[k] : '\0'; };
  if (at(i) == ':') {
    if (at(i + 1) != ':') return std::nullopt;
    i += 2;
    // The "::" takes up one zero piece, and compress holds the index just after it.
    compress = ++pieceIndex;
  }
  while (i < input.size()) {
    if (pieceIndex == 8) return std::nullopt;
    // A colon at the start of a piece is the second of a "::", because the colon closing a piece
    // is consumed with it. A second "::" would be ambiguous and is refused.
    if (at(i) == ':') {
      if (compress) return std::nullopt;
      ++i;
      compress = ++pieceIndex;
      continue;
    }
    std::uint32_t value = 0;
    std::size_t length = 0;
    // Stops at four digits; a fifth is neither dot nor colon and leads to the refusal below.
    while (length < 4 && hexValue(at(i)) >= 0) {
      value = value * 16 + static_cast<std::uint32_t>(hexValue(at(i)));
      ++i;
      ++length;
    }
    if (at(i) == '.') {
      // An embedded IPv4 address fills two pieces, so it may start at piece 6 at the latest.
      if (length == 0 || pieceIndex > 6) return std::nullopt;
      // The digits just read as hexadecimal were the first decimal part, so the position goes back
      // to read them again.
      i -= length;
      int seen = 0;
      while (i < input.size()) {
        if (seen > 0) {
          if (at(i) != '.' || seen >= 4) return std::nullopt;
          ++i;
        }
        if (!(at(i) >= '0' && at(i) <= '9')) return std::nullopt;
        int part = -1;
        while (at(i) >= '0' && at(i) <= '9') {
          // A further digit after a leading zero is refused, so "01" is not accepted as a part.
          if (part == 0) return std::nullopt;
          part = (part < 0 ? 0 : part * 10) + (at(i) - '0');
          if (part > 255) return std::nullopt;
          ++i;
        }
        // Two parts share a piece: 1 and then 2 give 1 * 256 + 2 = 0x0102. This relies on the
        // pieces starting at zero.
        pieces[pieceIndex] = static_cast<std::uint16_t>(pieces[pieceIndex] * 256 + part);
        ++seen;
        if (seen == 2 || seen == 4) ++pieceIndex;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (at(i) == ':') {
      ++i;
      // A single colon at the end has no piece after it. In "1::" the second colon is still to
      // come, so that form passes.
      if (i == input.size()) return std::nullopt;
    } else if (i < input.size()) {
      return std::nullopt;
    }
    pieces[pieceIndex++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // For "1::2" the pieces are 1, 0, 2 with compress at 2 and pieceIndex at 3. One swap moves the
    // 2 from index 2 to index 7, leaving zeros between.
    std::size_t swaps = pieceIndex - *compress;
    pieceIndex = 7;
    while (pieceIndex != 0 && swaps > 0) {
      std::swap(pieces[pieceIndex], pieces[*compress + swaps - 1]);
      --pieceIndex;
      --swaps;
    }
  } else if (pieceIndex != 8) {
    return std::nullopt;
  }
  // Serialise with the longest run of two or more zero pieces compressed, as the URL Standard does.
  int bestStart = -1, bestLength = 1;
  // bestLength starts at 1, so a lone zero piece is not compressed, and the strict comparison
  // keeps the first of two equally long runs.
  for (int start = 0; start < 8;) {
    int end = start;
    while (end < 8 && pieces[static_cast<std::size_t>(end)] == 0) ++end;
    if (end - start > bestLength) {
      bestStart = start;
      bestLength = end - start;
    }
    start = end == start ? start + 1 : end;
  }
  std::string out = "[";
  static constexpr char kHex[] = "0123456789abcdef";
  for (int index = 0; index < 8; ++index) {
    if (index == bestStart) {
      // Inside the address the piece before has already written its colon, so one more completes
      // the "::"; at the start both are needed.
      out += index == 0 ? "::" : ":";
      index += bestLength - 1;
      continue;
    }
    std::uint16_t piece = pieces[static_cast<std::size_t>(index)];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      int digit = (piece >> shift) & 0xf;
      // Leading zeros are dropped, but the last digit is written in any case, so a zero piece
      // comes out as "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (index != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// Full stops that domain-name processing treats as the ASCII dot.
std::string mapIdeographicDots(std::string_view text) {
  // Must run before the name is split at ".", or the labels around such a stop would be encoded as
  // one. Each sequence is three bytes long, hence the extra step of two.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view rest = text.substr(i);
    if (rest.starts_with("\xe3\x80\x82") || rest.starts_with("\xef\xbc\x8e") ||
        rest.starts_with("\xef\xbd\xa1")) {
      out.push_back('.');
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::optional<std::string> toAsciiDomain(const std::string& decoded) {
  bool ascii = true;
  for (unsigned char c : decoded) ascii = ascii && c < 0x80;
  std::string lowered;
  // An ASCII name is lower-cased and nothing more; labels that already begin with "xn--" stay as
  // they are.
  if (ascii) {
    lowered = decoded;
    for (char& c : lowered) c = toLowerAscii(c);
    return lowered;
  }
  if (!isValidUtf8(decoded)) return std::nullopt;
  std::string mapped = mapIdeographicDots(decoded);
  char* lower = nullptr;
  if (psl_str_to_utf8lower(mapped.c_str(), "utf-8", nullptr, &lower) != PSL_SUCCESS || lower == nullptr) {
    return std::nullopt;
  }
  // The string belongs to libpsl's allocator, so it is copied before being released with
  // psl_free_string.
  lowered = lower;
  psl_free_string(lower);
  std::string out;
  std::size_t start = 0;
  // Runs one step past the end so that the last label, which no dot closes, is written too.
  for (std::size_t i = 0; i <= lowered.size(); ++i) {
    if (i != lowered.size() && lowered[i] != '.') continue;
    std::string_view label = std::string_view(lowered).substr(start, i - start);
    bool labelAscii = true;
    for (unsigned char c : label) labelAscii = labelAscii && c < 0x80;
    // Labels are encoded one by one, and ASCII ones pass unchanged: "bücher.example" becomes
    // "xn--bcher-kva.example".
    if (labelAscii) {
      out += label;
    } else {
      auto encoded = punycodeEncode(label);
      if (!encoded) return std::nullopt;
      out += "xn--" + *encoded;
    }
    if (i != lowered.size()) out.push_back('.');
    start = i + 1;
  }
  return out;
}

}  // namespace

// Returns the label without the "xn--" prefix, which toAsciiDomain adds. ASCII characters are
// written first, and each other character follows as a number that encodes both its code point and
// its place. The limit of 256 characters keeps delta within 32 bits: 0x10ffff * 257 is about 286
// million.
std::optional<std::string> punycodeEncode(std::string_view utf8Label) {
  std::vector<char32_t> input;
  if (!decodeUtf8(utf8Label, input) || input.size() > 256) return std::nullopt;
  constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
  auto digit = [](std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); };
  // Sets the thresholds for the next number from the size of the last one, so that numbers of
  // similar size take few digits.
  auto adapt = [](std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
      delta /= kBase - kTMin;
      k += kBase;
    }
    return k + (((kBase - kTMin) + 1) * delta) / (delta + kSkew);
  };
  std::string out;
  for (char32_t c : input) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
  }
  std::uint32_t handled = static_cast<std::uint32_t>(out.size());
  std::uint32_t basic = handled;
  // A label without ASCII characters gets no hyphen.
  if (basic > 0) out.push_back('-');
  std::uint32_t n = 0x80, delta = 0, bias = 72;
  while (handled < input.size()) {
    // Finds the smallest code point not yet written. There is one, since handled is still below
    // the input size.
    std::uint32_t m = 0x10ffff;
    for (char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    // Each code point skipped costs one step per possible place. For "bücher" five characters are
    // written and n goes from 0x80 to 0xfc, so delta is 124 * 6 = 744; the "b" before the "ü"
    // makes it 745.
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : input) {
      if (c < n) ++delta;
      if (c != n) continue;
      std::uint32_t q = delta;
      // Writes delta lowest digit first; a digit below its threshold t ends the number. With bias
      // 72, 745 gives 1 + 744 % 35 = 10 ("k"), then 21 ("v"), then 0 ("a"), hence "bcher-kva".
      for (std::uint32_t k = kBase;; k += kBase) {
        std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
        if (q < t) break;
        out.push_back(digit(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      out.push_back(digit(q));
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

namespace {

// A host already in canonical form (lower-case letters, digits, "-" and "." only, not ending in a number),
// which is what browsers pass, needs none of the decoding steps.
constexpr std::array<bool, 256> kCanonicalDomainBytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 'a'; c <= 'z'; ++c) bytes[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) bytes[static_cast<std::size_t>(c)] = true;
  bytes['-'] = bytes['.'] = true;
  return bytes;
}();

// A last label that begins with a digit is turned away, which is stricter than endsInNumber:
// "a.1b" takes the long way and comes out unchanged. Empty input and bare dots give false.
bool isCanonicalDomain(std::string_view input) {
  for (char c : input) {
    if (!kCanonicalDomainBytes[static_cast<unsigned char>(c)]) return false;
  }
  std::string_view last = input;
  while (last.ends_with('.')) last.remove_suffix(1);
  std::size_t dot = last.rfind('.');
  if (dot != std::string_view::npos) last.remove_prefix(dot + 1);
  return !last.empty() && !(last[0] >= '0' && last[0] <= '9');
}

}  // namespace

// Once the last label is numeric the host has to be a valid IPv4 address; a failure there refuses
// it and does not fall back to a domain.
std::optional<std::string> parseHost(std::string_view input) {
  if (input.empty()) return std::nullopt;
  if (isCanonicalDomain(input)) return std::string(input);
  if (input.front() == '[') {
    // Also refuses a lone "[", so the subtraction below cannot wrap round.
    if (input.back() != ']') return std::nullopt;
    return parseIpv6(input.substr(1, input.size() - 2));
  }
  std::string decoded = percentDecode(input);
  auto ascii = toAsciiDomain(decoded);
  if (!ascii || ascii->empty()) return std::nullopt;
  for (unsigned char c : *ascii) {
    if (isForbiddenDomainByte(c)) return std::nullopt;
  }
  if (endsInNumber(*ascii)) return parseIpv4(*ascii);
  return ascii;
}

// The canonical case is repeated here to write into out directly, reusing its storage instead of
// building a new string. On false out is left as it was.
bool parseHost(std::string_view input, std::string& out) {
  if (!input.empty() && isCanonicalDomain(input)) {
    out.assign(input);
    return true;
  }
  auto host = parseHost(input);
  if (!host) return false;
  out = std::move(*host);
  return true;
}

}  // namespace adblock::engine
