/*
 * Builds and parses the message that carries a link from one start to another. The reader keeps no
 * state between calls: it judges the bytes from the beginning each time, so the caller has to
 * collect them and pass everything received so far, not just the newest chunk.
 */
#include "host/hand_off_frame.h"

#include "host/forward_url.h"

namespace host {

namespace {

void appendBigEndian(std::string& out, std::uint32_t value) {
  // 0x564E4C31 goes out as 56 4E 4C 31, whatever the byte order of the machine.
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

std::uint32_t readBigEndian(std::string_view bytes) {
  std::uint32_t value = 0;
  for (std::size_t index = 0; index < 4; ++index) {
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and
    // overwrite the higher bytes.
    value = (value << 8) | static_cast<std::uint8_t>(bytes[index]);
  }
  return value;
}

HandOffRead refused() { return {HandOffRead::Status::refused, {}}; }

}  // namespace

std::string encodeHandOff(const BrowserLink& link) {
  std::string frame;
  frame.reserve(kHandOffHeaderBytes + link.text.size() + 1);
  appendBigEndian(frame, link.kind == BrowserLink::Kind::tell ? kHandOffTellTag : kHandOffTag);
  appendBigEndian(frame, static_cast<std::uint32_t>(link.text.size() + 1));
  frame.append(link.text);
  frame.push_back('\0');
  return frame;
}

HandOffRead readHandOffFrame(std::string_view received) {
  BrowserLink::Kind kind = BrowserLink::Kind::open;
  if (received.size() >= 4) {
    const std::uint32_t tag = readBigEndian(received.substr(0, 4));
    if (tag != kHandOffTag && tag != kHandOffTellTag) {
      return refused();
    }
    kind = tag == kHandOffTellTag ? BrowserLink::Kind::tell : BrowserLink::Kind::open;
  }
  if (received.size() < kHandOffHeaderBytes) {
    return {};
  }
  const std::uint32_t size = readBigEndian(received.substr(4, 4));
  // Judged from the header alone, so an oversized message is refused without waiting for its data.
  if (size < 1 || size > kMaxHandOffDataBytes) {
    return refused();
  }
  const std::string_view data = received.substr(kHandOffHeaderBytes);
  if (data.size() < size) {
    return {};
  }
  // size is at least 1 here, so data is not empty and back() is valid.
  if (data.size() > size || data.back() != '\0') {
    return refused();
  }
  const std::string_view text = data.substr(0, size - 1);
  const bool onlyRaises = text.empty() && kind == BrowserLink::Kind::open;
  if (!onlyRaises && !isHandOffText(text)) {
    return refused();
  }
  return {HandOffRead::Status::accepted, {kind, std::string(text)}};
}

}  // namespace host
