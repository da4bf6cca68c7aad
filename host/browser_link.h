#pragma once

#include <string>

namespace host {

// What a start hands the browser: a web address to open, or, for arguments the browser does not open, the
// sentence that tells the user why. The running browser takes either from a later start's hand-off; the
// first start's own sentence goes the same way to its window.
struct BrowserLink {
  enum class Kind { open, tell };
  Kind kind = Kind::open;
  // open: the address in UTF-8, empty to only raise the window; tell: the sentence.
  std::string text;

  bool operator==(const BrowserLink&) const = default;
};

}  // namespace host
