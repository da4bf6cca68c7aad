#pragma once

#include <QString>

namespace foundation {

// An address in its encoded form ("%C3%A9", "xn--") written as people read it, for showing only: the
// escapes of a letter or sign beyond ASCII show as that character ("caf%C3%A9.html" reads "café.html",
// a Hindi or Russian path in its own script). What could mislead the reader stays escaped: every ASCII
// escape ("%20", "%2F", "%3F"), spaces, controls, invisible and direction marks, characters that pass
// for a slash, a backslash or a dot ("∕", "／", "․", "。"), and escapes that form no valid UTF-8. An
// escape is shown decoded only where encoding the character again gives the same text back, so the
// shown form, read as an address, names the same bytes. Hosts are in their ASCII form already and stay
// as they are. Linear in the length of the text.
QString readableAddress(const QString& encoded);

}  // namespace foundation
