#pragma once

#include <QString>

namespace foundation {

// What text typed into the address field or given to a start of the program asks for. Both ways in read
// it alike, so the same text opens the same address, is told, or is left for the user to choose, wherever
// it is entered.
//
// addressOrWords: text that could be an address or a search, where a search would carry an address or a
// token off the machine; the user chooses. pathAndWords: a path of this machine followed by words, as an
// error message or a question about a file holds one; never searched unless the user asks for it.
enum class TypedTextKind { empty, words, address, path, invalidAddress, addressOrWords, pathAndWords };

struct TypedText {
  TypedTextKind kind = TypedTextKind::empty;
  // For kinds address and addressOrWords: an http or https address in normalised encoded form ("http://"
  // before localhost and IP addresses, "%C2%A0" for a no-break space), text with another scheme as it is.
  QString address = QString();
};

// Reads typed or given text; controls, spaces and invisible format characters (Unicode's class Cf, such as
// U+200B, U+202A and U+FEFF) around it do not count. Every kind of space (a no-break, thin or ideographic
// one) reads as a space; an address keeps the character typed, escaped ("%C2%A0"). Full-width letters,
// digits and signs read as their plain forms (Unicode's NFKC: "１２７．０．０．１/x", "alice:pw＠devbox");
// where the text as typed reads alike, the address keeps the characters typed.
//
// Text written as a path of this machine is a path, whether or not anything stands there: from the root
// ("/home/a/x.pdf"), a home folder ("~", "~/x.pdf", "~alice/x.pdf"), the working folder ("./x", "../x",
// ".\x"), a drive ("C:\Users\a\tax 2025.pdf", "c:/x", "C:notes\x.txt") or a shared folder
// ("\\server\hr\x.xlsx"), also between quotation marks of any kind, as "Copy as path" gives it. It is no
// web address, and searched it would tell the engine what the machine holds. Followed by words it is a
// path and words ("./configure: permission denied", "~/.bashrc vs ~/.profile", "C:\Windows\System32
// missing dll"): a path whose names hold spaces ends in a file's extension, names no second path and has
// no colon after its first word.
//
// Addresses: a name with a known top-level name or a port ("example.com", "пример.рф:8080/путь"),
// localhost (a final dot or not), an IP address written in four decimal numbers, or in any form the URL
// Standard's host parser reads with a port or a scheme ("127.0.0.1", "127.1:8080/x", "http://0x7f.1/",
// "[::1]:8080"), each with or without what follows the host ("localhost?x=1", "127.0.0.1:8080#top",
// "127.0.0.1:8080\a"), a single name with a port and then what follows the host ("devbox:3000/x",
// "devbox:3000?token=x"), opened over http as localhost is, and text that starts with a scheme a browser
// loads or hands to another application or a database connection's ("jdbc:oracle:thin:a/pw@db:1521:x"),
// or with any scheme followed by a slash, two backslashes or another scheme and its slash ("smb://server/x",
// "smb:\\server\x", "jdbc:postgresql://db/x"), which the browser does not open but never searches. Four
// numbers of which one is written in hexadecimal or with a leading zero name another host than they seem to
// ("010.0.0.1/admin" loads 8.0.0.1): the user chooses. A number written otherwise than in four parts without
// a port or a scheme is words ("10.50/hr", "127.1/", "2130706433/"), and so are a word followed by a question
// mark ("why?"), numbers joined by "/" and ":" ("3.14/2", "1:2/3"), a scheme that no browser or outside
// application knows ("c++:tutorial", "re:invent") and a single name with a port alone ("devbox:3000"). A
// single name followed by a path, query, fragment or path parameter that hands a value over
// ("devbox/admin?token=x", "printer/config#key=x", "devbox/reset;token=x") could be a machine of the user's
// network or words: the user chooses. An address as mail, chats, notes and Markdown wrap one, between angle
// brackets, also doubled or after "URL:", backticks, parentheses, square or curly brackets or asterisks, or
// after "url=" ("<http://127.0.0.1:8080/x>", "<URL:http://x/a>", "`http://x/a`",
// "(http://x/a)", "[http://x/a]", "{http://x/a}", "*http://x/a*", "url=http://x/a"), is the address inside;
// one between quotation marks could be an exact phrase as well, a Markdown link's address
// ("[docs](http://x/a)") a search for the link, and one between angle brackets followed by words
// ("<http://x/a> broken") a question about it: the user chooses. An http or https address is read as the
// URL Standard reads it: controls and spaces around the text go, the host follows "http:" or "https:" after
// any number of slashes or backslashes, none too ("http:/127.0.0.1:8080/a", "http:127.0.0.1:8080/a",
// "http:\\h\a"), a backslash before the query is a slash and one in the query or the fragment stays ("%5C"),
// and spaces and controls after the host are escaped ("%20", "%01"); a space in the host leaves words ("http:
// error codes list").
//
// Text that can only be an address and is none a tab may load is an invalid address: told and never
// searched, for the token or password it carries would go to the engine. So are an http or https address
// that does not parse ("http://admin:pw@256.256.256.256/"), an address of this machine or its network that
// is none, a user name with a password before a host, whatever the name's first character
// ("alice:pw@devbox:3000", "_svc:pw@devbox:3000", "42:pw@devbox.corp", "user:pw@example.com/x", also among
// words or in any text that could be searched: "alice:pw@devbox:3000 is my login", or with the host still
// to be typed: "alice:pw@"), user information before a name with a port or before this machine
// ("user@localhost:3000/"), a port past 65535 ("localhost:99999?token=s3cret", "devbox:99999/x") and an
// IPv6 zone ("[fe80::1%25eth0]:8080/").
//
// Other text with spaces, as addresses pasted from documents and file managers hold them, is an address
// only when it starts with a scheme and a slash ("file:/", "smb://server/My Doc.xlsx") or with an http or
// https address whose host holds no space. Written without a scheme, a host and a port ("127.0.0.1:8080/My
// Doc.html", "devbox:8080/login page not loading"), localhost or an IP address followed by more than a sign
// or a prefix length ("192.168.1.1/admin login help", "localhost?q=a b") or a name handing a value over
// ("wiki.corp/admin?token=x not working", "hr.corp/reset;token=x expired"), then spaces, could be the address
// or a search that would carry it: the user chooses. A name with a path followed by words ("node.js/express
// tutorial for beginners", "127.0.0.1/8 loopback range meaning", "localhost? what is it") is words. Words
// before an address leave words ("why devbox/admin?token=x").
TypedText readTypedText(const QString& text);

// Schemes a browser loads itself or hands to another application.
bool isKnownScheme(const QString& scheme);

// Whether the text holds what begins a user name and a password ("alice:hunter2", "_svc:pw", "my login is
// alice:pw"): a word that goes on after a colon. Typed on, an "@" and a host make it one.
bool mayBeginAPassword(const QString& text);

// Whether the text holds a user name and a password before a host ("alice:pw@devbox:3000", "login
// 42:pw@devbox.corp failing"), anywhere in it.
bool holdsAPassword(const QString& text);

// The scheme the text starts with, its name and a colon ("file:", "HTTP:"), in lower case; empty when it
// starts with none.
QString leadingScheme(const QString& text);

}  // namespace foundation
