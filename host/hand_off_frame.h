#pragma once

#include "host/browser_link.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The hand-off message a later start sends to the running instance over its local socket:
//   4 bytes  tag, most significant byte first: "VNL1" (0x564E4C31) for an address to open, "VNLT"
//            (0x564E4C54) for a sentence to tell the user instead
//   4 bytes  data size, most significant byte first: the text's UTF-8 byte count plus 1 (1 to 16,385)
//   data     the text in UTF-8 followed by one NUL byte: the web address as the later start read it, the
//            empty address (the NUL byte alone) to only raise the window, or the sentence, never empty
//            (isHandOffText)
// The running instance answers with one byte: 1 when it accepted the message, 0 when it refused it.
inline constexpr std::uint32_t kHandOffTag = 0x564E4C31;
inline constexpr std::uint32_t kHandOffTellTag = 0x564E4C54;
inline constexpr std::uint32_t kMaxHandOffDataBytes = 16385;
inline constexpr std::size_t kHandOffHeaderBytes = 8;
inline constexpr char kHandOffAccepted = 1;
inline constexpr char kHandOffRefused = 0;

// The whole message for a link (whose text the caller has checked).
std::string encodeHandOff(const BrowserLink& link);

struct HandOffRead {
  enum class Status { incomplete, refused, accepted };
  Status status = Status::incomplete;
  BrowserLink link;  // when accepted
};

// Reads what has arrived so far. Incomplete while the message may still be valid with more bytes;
// refused as soon as it cannot be (bad tag or size, missing or extra NUL, bytes after the message, text
// that is no valid UTF-8, an empty sentence).
HandOffRead readHandOffFrame(std::string_view received);

}  // namespace host
