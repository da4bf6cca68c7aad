/*
 * Two fixed tables turn words into RequestType bits, one for the type reported with a request and
 * one for the type options of a filter. Each lookup scans its table from the top and returns the
 * first match, keeping no state.
 */
#include "engine/request_type.h"

#include <array>

#include "engine/ascii.h"

namespace adblock::engine {

namespace {

struct Word {
  std::string_view word;
  RequestType type;
};

// Synonyms share a bit: "xhr" and "fetch" both give kXmlHttpRequest, 1 << 6 = 64.
constexpr std::array kRequestWords{
    Word{"main_frame", kDocument},
    Word{"document", kDocument},
    Word{"sub_frame", kSubdocument},
    Word{"subdocument", kSubdocument},
    Word{"stylesheet", kStylesheet},
    Word{"script", kScript},
    Word{"image", kImage},
    Word{"imageset", kImage},
    Word{"font", kFont},
    Word{"object", kObject},
    Word{"object_subrequest", kObject},
    Word{"xmlhttprequest", kXmlHttpRequest},
    Word{"xhr", kXmlHttpRequest},
    Word{"fetch", kXmlHttpRequest},
    Word{"ping", kPing},
    Word{"beacon", kPing},
    Word{"media", kMedia},
    Word{"websocket", kWebsocket},
    Word{"popup", kPopup},
    Word{"other", kOther},
};

// Spellings differ from the request words: "object-subrequest" takes a hyphen here, and "css",
// "frame" and "doc" are known only here.
constexpr std::array kOptionWords{
    Word{"script", kScript},
    Word{"image", kImage},
    Word{"stylesheet", kStylesheet},
    Word{"css", kStylesheet},
    Word{"object", kObject},
    Word{"object-subrequest", kObject},
    Word{"subdocument", kSubdocument},
    Word{"frame", kSubdocument},
    Word{"xmlhttprequest", kXmlHttpRequest},
    Word{"xhr", kXmlHttpRequest},
    Word{"ping", kPing},
    Word{"beacon", kPing},
    Word{"media", kMedia},
    Word{"font", kFont},
    Word{"websocket", kWebsocket},
    Word{"other", kOther},
    Word{"document", kDocument},
    Word{"doc", kDocument},
    Word{"popup", kPopup},
};

}  // namespace

RequestType requestTypeFromWord(std::string_view word) {
  for (const Word& entry : kRequestWords) {
    if (equalsIgnoringAsciiCase(word, entry.word)) return entry.type;
  }
  return kOther;
}

std::uint32_t typeMaskFromOption(std::string_view option) {
  // Handled outside the table because it yields thirteen bits (8191), not one type.
  if (option == "all") return kAllTypes;
  for (const Word& entry : kOptionWords) {
    // The comparison is exact, so "Script" falls through to 0 unless lowered beforehand.
    if (option == entry.word) return entry.type;
  }
  // No RequestType is 0, so this cannot be mistaken for a type.
  return 0;
}

}  // namespace adblock::engine
