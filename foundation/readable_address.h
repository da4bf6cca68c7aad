#pragma once

#include <QString>

#include <functional>

namespace foundation {

// An address in its encoded form ("%C3%A9", "xn--") written as people read it, for showing only: the
// escapes of a letter or sign beyond ASCII show as that character ("caf%C3%A9.html" reads "café.html",
// a Hindi or Russian path in its own script). What could mislead the reader stays escaped: every ASCII
// escape ("%20", "%2F", "%3F"), spaces, controls, invisible and direction marks, characters that pass
// for a slash, a backslash or a dot ("∕", "／", "․", "。"), and escapes that form no valid UTF-8. An
// escape is shown decoded only where encoding the character again gives the same text back, so the
// shown form, read as an address, names the same bytes. Hosts are in their ASCII form already and stay
// as they are. A character `drawable` refuses, one no installed font draws, stays escaped as well: a box
// tells one character from no other, and a run of text with such a character draws the characters
// around it, the host's digits too, as boxes. No test means every character is drawn. Linear in the
// length of the text.
QString readableAddress(const QString& encoded, const std::function<bool(char32_t)>& drawable = {});

}  // namespace foundation
