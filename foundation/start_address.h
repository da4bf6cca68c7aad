#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace foundation {

// What the browser says of an address it does not open: a file, an ftp or any other address that is not
// a web address, a path or words.
inline const QString kWebAddressesOnly = QStringLiteral("Varnel opens web addresses (http and https) only.");
// What it says of an http or https address no tab may load (user information, port 0, a malformed host).
inline const QString kInvalidWebAddress = QStringLiteral("Enter a valid HTTP or HTTPS address.");
// What it says of text that could be an address or a search, which the address field asks the user about
// ("devbox/admin?token=x"): a start opens only what can be nothing but an address.
inline const QString kAddressOrSearch = QStringLiteral(
    "Varnel can’t tell if this is an address or a search. To open it, start it with http:// or https://.");
// What it says of a start given several arguments: two addresses, an address and an option of another
// browser ("--new-window").
inline const QString kOneAddressAtATime =
    QStringLiteral("Varnel opens one web address at a time and takes no other arguments.");
// What it says of a start's address longer than kMaxStartAddressLength.
inline const QString kAddressTooLong =
    QStringLiteral("This address is too long: Varnel opens addresses of up to 16,384 characters.");
// What it says of a start's argument that is no valid UTF-8 text.
inline const QString kAddressNotText =
    QStringLiteral("This address is not valid UTF-8 text, so Varnel cannot open it.");

// The longest start address, in UTF-16 code units: as given, and as the browser reads it, escapes and all.
inline constexpr qsizetype kMaxStartAddressLength = 16384;

// What a start asks of the browser with its arguments (its command line, a later start's, the desktop
// entry's link): a web address to open, a sentence to tell instead, or neither for a plain start.
struct StartReading {
  // In normalised encoded form.
  std::optional<QString> address = std::nullopt;
  std::optional<QString> refusal = std::nullopt;
};

// Reads a start's arguments, toolkit options already taken out. No argument, or one blank argument, is a
// plain start; several are told (kOneAddressAtATime), and so is one longer than kMaxStartAddressLength. The
// one argument is read as the address field reads typed text (readTypedText): a path, also one followed
// by words, is told (kWebAddressesOnly), an invalid address too (kInvalidWebAddress), text the field asks
// about as well (kAddressOrSearch), and a bare name is an address, whatever the working folder holds. A
// web address a tab may load, no longer than kMaxStartAddressLength, is opened; anything else is told as
// the field tells it (notOpenedSentence of the address as read, so that "localhost:0/" is an invalid http
// address) or as too long (kAddressTooLong).
StartReading readStartArguments(const QStringList& arguments);

// kInvalidWebAddress for text that starts with "http:" or "https:", else kWebAddressesOnly.
QString notOpenedSentence(const QString& text);

}  // namespace foundation
