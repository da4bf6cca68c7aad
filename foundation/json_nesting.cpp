/*
 * Counts open brackets outside strings, keeping depth and string state between calls so that a
 * piece may end inside a string or an escape.
 */
#include "foundation/json_nesting.h"

namespace foundation {

JsonNesting::JsonNesting(int limit) : limit_(limit) {}

void JsonNesting::read(QStringView piece) { readPiece(piece); }

void JsonNesting::read(QByteArrayView piece) { readPiece(piece); }

template <typename Piece>
void JsonNesting::readPiece(const Piece& piece) {
  for (const auto c : piece) {
    if (deeper_) {
      return;
    }
    if (inString_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == u'\\') {
        escaped_ = true;
      } else if (c == u'"') {
        inString_ = false;
      }
    } else if (c == u'"') {
      inString_ = true;
    } else if (c == u'[' || c == u'{') {
      // Depth equal to the limit passes: with limit 2, the third nested bracket sets the flag.
      deeper_ = ++depth_ > limit_;
    } else if ((c == u']' || c == u'}') && depth_ > 0) {
      --depth_;
    }
  }
}

}  // namespace foundation
