#pragma once

#include <QString>

namespace foundation {

// What text typed into the address field or given to a start of the program asks for. Both ways in read
// it alike, so the same text opens the same address, or is told, wherever it is entered.
enum class TypedTextKind { empty, words, address, path, invalidAddress };

struct TypedText {
  TypedTextKind kind = TypedTextKind::empty;
  // For kind address only: an http or https address in normalised encoded form ("http://" before
  // localhost and IP addresses, "%C2%A0" for a no-break space), text with another known scheme as it is.
  QString address = QString();
};

// Reads typed or given text; controls, spaces and invisible format characters (Unicode's class Cf, such as
// U+200B, U+202A and U+FEFF) around it do not count.
//
// Text written as a path of this machine is a path, whether or not anything stands there: from the root
// ("/home/a/x.pdf"), a home folder ("~", "~/x.pdf", "~alice/x.pdf"), the working folder ("./x", "../x",
// ".\x"), a drive ("C:\Users\a\tax 2025.pdf", "c:/x", "C:notes\x.txt") or a shared folder
// ("\\server\hr\x.xlsx"), also between quotation marks of any kind, as "Copy as path" gives it. It is no
// web address, and searched it would tell the engine what the machine holds.
//
// Addresses: a name with a known top-level name or a port ("example.com", "пример.рф:8080/путь"),
// localhost (a final dot or not), an IP address as the URL Standard's host parser reads one ("127.0.0.1",
// "127.1:8080/x", "0x7f.1/", "[::1]:8080"), each with or without what follows the host ("localhost?x=1",
// "127.0.0.1:8080#top", "127.0.0.1:8080\a"), a single name with a port and then what follows the host
// ("devbox:3000/x", "devbox:3000?token=x"), opened over http as localhost is, and text that starts with a
// scheme a browser loads or hands to another application. A word followed by a question mark ("why?")
// stays words, and so do numbers joined by "/" and ":" ("3.14/2", "1:2/3"), a scheme that no browser or
// outside application knows ("c++:tutorial", "re:invent") and a single name with a port alone
// ("devbox:3000"). An http or https address is read as the URL Standard reads it: controls and spaces
// around the text go, the host follows "http:" or "https:" after any number of slashes or backslashes,
// none too ("http:/127.0.0.1:8080/a", "http:127.0.0.1:8080/a", "http:\\h\a"), a backslash before the
// query is a slash and one in the query or the fragment stays ("%5C"), and spaces and controls after the
// host are escaped ("%20", "%01"); a space in the host leaves words ("http: error codes list").
//
// Text written as an address of this machine or its network that is none, and a name with a port after
// user information, is an invalid address: told and never searched, for the token or password it carries
// would go to the engine. So are user information before the host ("user:pw@localhost:3000/"), a port
// past 65535 ("localhost:99999?token=s3cret", "devbox:99999/x") and an IPv6 zone ("[fe80::1%25eth0]:8080/").
//
// Other text with spaces, as addresses pasted from documents and file managers hold them, is an address
// only where people write one with spaces: when it starts with "file:/", with a host and a port
// ("127.0.0.1:8080/My Doc.html", "localhost:3000?q=a b"), or with localhost or an IP address followed by
// more than a sign or a prefix length ("127.0.0.1/My Doc.html", "localhost?q=a b"). A name with a path
// followed by words ("node.js/express tutorial for beginners", "127.0.0.1/8 loopback range meaning",
// "localhost? what is it") is words.
TypedText readTypedText(const QString& text);

// Schemes a browser loads itself or hands to another application.
bool isKnownScheme(const QString& scheme);

// The scheme the text starts with, its name and a colon ("file:", "HTTP:"), in lower case; empty when it
// starts with none.
QString leadingScheme(const QString& text);

}  // namespace foundation
