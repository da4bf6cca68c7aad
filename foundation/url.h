#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace foundation {

// Every URL is parsed and encoded through these helpers, so both sides of a comparison are built the
// same way. QUrl's tolerant mode repairs input silently and its own percent-encoding differs from the
// forms below (spaces, !~*'() and "+"), so neither is used directly.

using QueryItems = QList<std::pair<QString, QString>>;

// Strict parse: text that is not a valid URI reference gives nothing. Scheme and host come out lower-case.
// What browsers accept and send encoded is encoded instead of refused: the printable characters "|",
// "{", "}", "^", "`", '"', "<", ">" and a "%" that starts no escape, after the authority. The host and
// port of an http, https, ws or wss address are read as browsers read them (web_host.h): escapes in the
// host decoded, IPv4 addresses in their numeric forms, an IPv6 zone ("[fe80::1%25eth0]") and a port past
// 65535 refused rather than kept or wrapped.
std::optional<QUrl> parseUrl(const QString& text);

// The gate every web address passes before it is loaded, opened, handed over, stored as a web address
// or compared by origin: http or https, a host, no user information and a port from 1 to 65535. Text
// holding white space, a control character or a backslash anywhere is refused rather than repaired.
std::optional<QUrl> webUrl(const QString& text);

// Text as the URL Standard reads it before parsing: leading and trailing controls and spaces go, tabs
// and line breaks go wherever they are, and the spaces and controls left are escaped ("%20", "%01",
// "%7F"), as the standard writes them after the host (in a host they stay what no host may hold).
QString standardUrlInput(const QString& text);

// The default port of http/ws (80) and https/wss (443); nothing for other schemes.
std::optional<int> defaultPort(const QString& scheme);
// The explicit port, else the scheme's default, else nothing.
std::optional<int> effectivePort(const QUrl& url);
// Lower-case host, internationalised names in their ASCII ("xn--") form; IPv6 without brackets.
QString urlHost(const QUrl& url);
// The host as titles, lists and narrow address displays show it: in the ASCII ("xn--") form the address
// field shows, so a name in look-alike letters of another script reads as what it is, and without a
// leading "www." only where a name is left that someone registered ("paypal.www.com", "www.", "www.com"
// and "www.example", whose unknown top-level name counts as public, stay whole).
QString shownHost(const QUrl& url);
// "scheme://host[:port]" of an http, https, ws or wss URL with a host, the port only when it is not the
// default; nothing for other URLs.
std::optional<QString> urlOrigin(const QUrl& url);
// The origin of text that passes webUrl; nothing for other text.
std::optional<QString> webOrigin(const QString& text);
// The URL as text: scheme and host lower-case, a default port dropped, dot segments removed, escapes
// written in upper case.
QString normalizedUrlText(const QUrl& url);
// The URL as text with every part in its encoded form ("%20", "%C3%A9", "xn--"), the form the web
// engine loads. Addresses cross between the engine and the app in this form only: Qt's default text
// form decodes "%20" to a space, which the strict reader refuses, and escapes to letters.
QString encodedUrlText(const QUrl& url);
// Whether two texts name the same address, as the WHATWG URL Standard compares them: each read as the
// standard reads text (outer spaces and controls dropped, tabs and line breaks removed, spaces escaped),
// parsed by parseUrl and written as normalizedUrlText, a special address's empty path read as "/" and a
// "'" in its query as "%27". A page's own spelling of its address ("caf%c3%a9", "75%off", "%7e",
// "?q=men's") and the web engine's ("caf%C3%A9", "75%25off", "~", "?q=men%27s") are the same address.
// Text that parses as no address is the same only as itself.
bool sameAddress(const QString& a, const QString& b);
// Stored text read as an address in its encoded form. Earlier versions stored the engine's addresses
// in Qt's display form, with a literal space where the address held "%20", letters for escapes and
// hosts in their own script: such a web address is read as the address it was. Any other text, and
// text already in encoded form, comes back unchanged.
QString encodedAddress(const QString& text);

// A host name as typed: trimmed, lower-cased, internationalised names in ASCII form. Empty when the
// name is not a valid host.
QString normalizeHost(const QString& host);

// As JavaScript's encodeURIComponent: UTF-8 bytes, all but A-Z a-z 0-9 - _ . ! ~ * ' ( ) as "%XX".
QString encodeUriComponent(const QString& text);
// Query and form encoding (application/x-www-form-urlencoded): all but A-Z a-z 0-9 - _ . ~ as "%XX",
// a space as "+".
QString encodeQueryComponent(const QString& text);
// The reverse of both: "+" is a space, "%XX" escapes are UTF-8 (invalid sequences become U+FFFD).
QString decodeQueryComponent(const QString& text);
// Percent-decoding only ("+" stays): paths and URI components.
QString decodeUriComponent(const QString& text);
// As decodeUriComponent, but text that cannot be decoded gives nothing: a "%" without two hex digits,
// or escapes that do not form UTF-8. For names that must not be shown repaired.
std::optional<QString> decodeUriComponentStrict(const QString& text);

// "a=1&b=x+y": the pairs in the given order, names and values form-encoded.
QString buildQuery(const QueryItems& items);
// The decoded pairs of a URL's query in their order, repeated names included; a pair without "=" has an
// empty value.
QueryItems queryItems(const QUrl& url);
QueryItems parseQuery(const QString& query);
// The first value of `name` in the URL's query, or nothing.
std::optional<QString> queryValue(const QUrl& url, const QString& name);
// The URL with its query replaced by the given pairs (none: no query at all).
QUrl withQuery(QUrl url, const QueryItems& items);

}  // namespace foundation
