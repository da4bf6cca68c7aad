#pragma once

#include <QString>

#include <optional>

namespace foundation {

// The address typed or pasted text names, as the address field reads it, or nothing when the text is
// words to search. A name with a known top-level name or a port ("example.com", "пример.рф:8080/путь"),
// localhost, a dotted IPv4 address and a bracketed IPv6 one ("[::1]:8080"), with or without what follows
// the host, and text that starts with a scheme a browser loads or hands to another application are
// addresses; a scheme that no browser or outside application knows ("c++:tutorial", "re:invent") is
// ordinary text. An http or https address is read as the URL Standard reads it: controls and spaces around
// the text go, the host follows "http:" or "https:" after any number of slashes or backslashes, none too
// ("http:/127.0.0.1:8080/a", "http:127.0.0.1:8080/a", "http:\\h\a"), a backslash before the query is a
// slash and controls after the host are escaped ("%01"). Text with spaces, as addresses pasted from
// documents and file managers hold them, is an address only where people write one with spaces: when it
// starts with "http://", "https://" (or backslashes) or "file:/", or with a host and a port
// ("127.0.0.1:8080/My Doc.html", "[::1]:8080/My Doc.html"); its spaces are then encoded ("/My%20Doc.html").
// A host with a path followed by words ("node.js/express tutorial for beginners", "127.0.0.1/8 loopback
// range meaning") is a search.
// The address is that of the field: an http or https address in normalised encoded form ("http://" before
// localhost and IP addresses, "%C2%A0" for a no-break space), text with another known scheme as it is.
std::optional<QString> typedAddress(const QString& text);

// Schemes a browser loads itself or hands to another application.
bool isKnownScheme(const QString& scheme);

// The scheme the text starts with, its name and a colon ("file:", "HTTP:"), in lower case; empty when it
// starts with none.
QString leadingScheme(const QString& text);

}  // namespace foundation
