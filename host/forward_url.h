#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

inline constexpr std::size_t kMaxHandOffTextBytes = 16384;

// Whether a later start may hand this text to the running instance: 1 to 16,384 bytes of valid UTF-8
// without a NUL byte. The running browser opens what is a web address and says it does not open the rest.
bool isHandOffText(std::string_view text);

// What a start asks of the browser with its arguments.
struct StartRequest {
  // What a later start hands to the running instance: its only argument as the address field reads it
  // (foundation::startAddress), a web address in normalised form or text the browser does not open; empty
  // for no argument, several or one too long to hand over, which only raises the running window.
  std::string handOff;
  // The sentence a start from a script finds on standard error, its exit code then 1, when the browser
  // does not open its address ("Varnel opens web addresses (http and https) only."); empty otherwise.
  std::string refusal;
};

StartRequest readStartRequest(const std::vector<std::string>& arguments);

}  // namespace host
