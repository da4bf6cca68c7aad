#include "host/hand_off_frame.h"

#include "host/forward_url.h"

namespace host {

namespace {

void appendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

std::uint32_t readBigEndian(std::string_view bytes) {
  std::uint32_t value = 0;
  for (std::size_t index = 0; index < 4; ++index) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[index]);
  }
  return value;
}

HandOffRead refused() { return {HandOffRead::Status::refused, {}}; }

}  // namespace

std::string encodeHandOff(std::string_view url) {
  std::string frame;
  frame.reserve(kHandOffHeaderBytes + url.size() + 1);
  appendBigEndian(frame, kHandOffTag);
  appendBigEndian(frame, static_cast<std::uint32_t>(url.size() + 1));
  frame.append(url);
  frame.push_back('\0');
  return frame;
}

HandOffRead readHandOffFrame(std::string_view received) {
  if (received.size() >= 4 && readBigEndian(received.substr(0, 4)) != kHandOffTag) {
    return refused();
  }
  if (received.size() < kHandOffHeaderBytes) {
    return {};
  }
  const std::uint32_t size = readBigEndian(received.substr(4, 4));
  if (size < 1 || size > kMaxHandOffDataBytes) {
    return refused();
  }
  const std::string_view data = received.substr(kHandOffHeaderBytes);
  if (data.size() < size) {
    return {};
  }
  if (data.size() > size || data.back() != '\0') {
    return refused();
  }
  const std::string_view text = data.substr(0, size - 1);
  if (!text.empty() && !isHandOffText(text)) {
    return refused();
  }
  return {HandOffRead::Status::accepted, std::string(text)};
}

}  // namespace host
