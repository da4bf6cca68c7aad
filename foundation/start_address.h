#pragma once

#include <QString>

#include <optional>

namespace foundation {

// What the browser says of an address it does not open: a file, an ftp or any other address that is not
// a web address, a path or words.
inline const QString kWebAddressesOnly = QStringLiteral("Varnel opens web addresses (http and https) only.");
// What it says of an http or https address no tab may load (user information, port 0, a malformed host).
inline const QString kInvalidWebAddress = QStringLiteral("Enter a valid HTTP or HTTPS address.");

// The longest start argument read as an address, in UTF-16 code units.
inline constexpr qsizetype kMaxStartAddressLength = 16384;

// An address given to the program from outside (its command line, a later start's hand-off, the desktop
// entry's link), read as the address field reads typed text (typedAddress), spaces encoded alike: the web
// address it names, in normalised encoded form, when a tab may load it; otherwise the argument as it is,
// for the browser to say it does not open it. A path to a file or folder that exists, relative to the
// working folder ("report.html") or absolute, is never read as a host. Blank text, and text longer than
// kMaxStartAddressLength, give nothing.
std::optional<QString> startAddress(const QString& argument);

// kInvalidWebAddress for text that starts with "http:" or "https:", else kWebAddressesOnly.
QString notOpenedSentence(const QString& text);

}  // namespace foundation
