#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The hand-off message a later start sends to the running instance over its local socket:
//   4 bytes  tag "VNL1" (0x564E4C31, most significant byte first)
//   4 bytes  data size, most significant byte first: the URL's UTF-8 byte count plus 1 (1 to 16,385)
//   data     the URL in UTF-8 followed by one NUL byte; the empty URL is the NUL byte alone. The URL is
//            the later start's address as it read it: a web address, or text the browser does not open
//            and says so (isHandOffText)
// The running instance answers with one byte: 1 when it accepted the message, 0 when it refused it.
inline constexpr std::uint32_t kHandOffTag = 0x564E4C31;
inline constexpr std::uint32_t kMaxHandOffDataBytes = 16385;
inline constexpr std::size_t kHandOffHeaderBytes = 8;
inline constexpr char kHandOffAccepted = 1;
inline constexpr char kHandOffRefused = 0;

// The whole message for a URL (which the caller has checked, or the empty URL).
std::string encodeHandOff(std::string_view url);

struct HandOffRead {
  enum class Status { incomplete, refused, accepted };
  Status status = Status::incomplete;
  std::string url;  // when accepted: the URL, possibly empty
};

// Reads what has arrived so far. Incomplete while the message may still be valid with more bytes;
// refused as soon as it cannot be (bad tag or size, missing or extra NUL, bytes after the message, text
// that is no valid UTF-8).
HandOffRead readHandOffFrame(std::string_view received);

}  // namespace host
