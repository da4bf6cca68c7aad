// Fuzzes the request path through the library: URL parsing, the page check, request building, matching with
// the embedded lists, configuration and the cosmetic script. The input is split at NUL bytes into the
// arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ascii.h"
#include "engine/regex.h"
#include "library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  parts.resize(std::max<std::size_t>(parts.size(), 5));
  adblock::Library& library = adblock::processLibrary();
  (void)library.matches(parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), parts[3].c_str(),
                        parts[4].c_str(), size % 2 == 0);
  (void)library.matches(parts[0].c_str(), parts[2].c_str(), parts[2].c_str(), "script", "GET", false);
  adblock::Library::releaseString(library.cosmeticScript(parts[2].c_str(), parts[1].c_str(), true));
  if (size % 7 == 0) (void)library.configure(true, parts[3].c_str());
  if (auto regex = adblock::engine::Regex::compile(parts[3], size % 3 == 0)) {
    std::string lowered = parts[0];
    for (char& c : lowered) c = adblock::engine::toLowerAscii(c);
    (void)regex->search(parts[0], lowered);
  }
  return 0;
}
