#include "foundation/typed_address.h"

#include "foundation/public_suffixes.h"
#include "foundation/url.h"
#include "foundation/web_host.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

namespace foundation {

namespace {

const QRegularExpression& latinTopLevelPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A[a-zA-Z]{2,}\z)"));
  return pattern;
}

const QRegularExpression& schemePattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A([a-zA-Z][a-zA-Z0-9+.\-]*):)"));
  return pattern;
}

// A path of this machine as people write one: from the root, a home folder ("~/", "~alice/"), the working
// folder, a drive ("C:\", "c:/", and "C:notes\x.txt" from the drive's own working folder) or a shared
// folder. A single backslash starts no path: "\frac" is how a formula is searched.
const QRegularExpression& pathPattern() {
  static const QRegularExpression pattern(QStringLiteral(
      R"(\A(/|~(/|\z)|~[A-Za-z_][A-Za-z0-9._-]*/|\.\.?[/\\]|[A-Za-z]:[/\\]|[A-Za-z]:[^\s/\\][^/\\]*\\|\\\\))"));
  return pattern;
}

// Text between quotation marks of any kind ('…', "…", “…”, «…»), as "Copy as path" and chats wrap a path,
// also while the closing mark is still to be typed.
const QRegularExpression& quotedPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A\p{Quotation_Mark}(.+?)\p{Quotation_Mark}?\z)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

// Text between angle brackets, as mail, chats and Markdown wrap an address ("<http://x/a>"), also doubled
// as quoted mail doubles them ("<<http://x/a>>"), after "URL:" as older mail writes it ("<URL:http://x/a>"),
// and while the closing brackets are still to be typed.
const QRegularExpression& bracketedPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A<+(?:[Uu][Rr][Ll]:)?([^>]+?)>*\z)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

// Text between angle brackets followed by more text ("<http://x/a> broken"): the address ends at the
// bracket, and what follows could be words of a search.
const QRegularExpression& bracketedThenWordsPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A<+(?:[Uu][Rr][Ll]:)?([^<>]+)>+.*\S)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

// Text between square or curly brackets, as notes and templates set an address apart ("[http://x/a]",
// "{http://x/a}"). Square brackets around an IPv6 address are its own ("[::1]:8080/x").
const QRegularExpression& squareBracketedPattern() {
  static const QRegularExpression pattern(
      QStringLiteral(R"(\A\[(?![0-9A-Fa-f]*:[0-9A-Fa-f]*:)([^\[\]]+?)\]?\z)"),
      QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

const QRegularExpression& curlyBracketedPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A\{(.+?)\}?\z)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

// Text between asterisks, as chats and Markdown stress it ("*http://x/a*", "**http://x/a**").
const QRegularExpression& starredPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A\*+(.+?)\**\z)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

// An address after "url=", as configuration files and logs write one ("url=http://x/a", "URL=http://x/a").
const QRegularExpression& assignedPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A[Uu][Rr][Ll]=(.+)\z)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

// Text between backticks, as chats and Markdown mark code and addresses ("`http://x/a`", "``x``").
const QRegularExpression& backtickedPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A`+(.+?)`*\z)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

// Text between parentheses, as a sentence sets an address apart ("(http://x/a)").
const QRegularExpression& parenthesisedPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A\((.+?)\)?\z)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

// A Markdown link: its words in square brackets, then its address in parentheses ("[docs](http://x/a)").
const QRegularExpression& markdownLinkPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A\[[^\[\]]*\]\((.+?)\)?\z)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

// A file's extension at the end of the text ("plan b.txt", "tax 2025.pdf").
const QRegularExpression& extensionPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\.\w{1,10}\z)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

// A query, fragment or path parameter that hands a value over ("?token=x", "#key=x", "?a=1&key=x",
// "/reset;token=x"), as only an address carries one: a name and "=" right after the "?", "#", "&" or ";".
const QRegularExpression& handedValuePattern() {
  static const QRegularExpression pattern(QStringLiteral(R"([?#&;][^\s=?#&;]+=)"));
  return pattern;
}

// The start of a user name and a password anywhere in the text ("alice:pw", "_svc:pw", "42:pw", also inside
// a sentence or after a scheme's "//"): a name that starts a word, a colon and the password's first
// character.
const QString kUserAndPassword = QStringLiteral(R"((?<![\p{L}\p{N}_.+\-])[\p{L}\p{N}_][^\s:/@]*:[^\s/@])");

const QRegularExpression& passwordStartPattern() {
  static const QRegularExpression pattern(kUserAndPassword, QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

// A user name and a password before a host: the rest of the password without spaces, "@" and the host's
// first letter or digit, or the end of the text where the host is still to be typed ("alice:pw@").
const QRegularExpression& passwordPattern() {
  static const QRegularExpression pattern(
      kUserAndPassword + QStringLiteral(R"([^\s/@]*@([\p{L}\p{N}\[]|\z))"),
      QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

// An IPv4 address as it is written in full: four decimal numbers, a final dot or not.
const QRegularExpression& fourNumbersPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A\d+(\.\d+){3}\.?\z)"));
  return pattern;
}

// Four numbers as the URL Standard's host parser reads them: decimal, octal after a leading zero ("010") or
// hexadecimal after "0x" ("0x7f"), a final dot or not.
const QRegularExpression& fourPartsPattern() {
  static const QRegularExpression pattern(
      QStringLiteral(R"(\A(0[xX][0-9a-fA-F]*|\d+)(\.(0[xX][0-9a-fA-F]*|\d+)){3}\.?\z)"));
  return pattern;
}

// A scheme's name and a colon, then a slash: another scheme's address after the first ("jdbc:postgresql://",
// "jdbc:sqlserver://db;user=x").
const QRegularExpression& innerSchemePattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A[a-zA-Z][a-zA-Z0-9+.\-]*:/)"));
  return pattern;
}

// Numbers joined by "/" and ":", as calculations, ratios and times are written ("3.14/2", "1.85:1", "1:2/3").
const QRegularExpression& numbersPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A\d+(\.\d+)?([/:]\d+(\.\d+)?)+\z)"));
  return pattern;
}

// What follows a host when a question about a network begins: a sign alone, or a slash and a prefix
// length ("127.0.0.1/8 loopback range meaning", "192.168.1.1/ login help", "localhost? what is it").
const QRegularExpression& questionPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A[/?#\\]\d*(\s|\z))"));
  return pattern;
}

bool hasWhiteSpace(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Every kind of space reads as the plain one: text pasted from documents and chats holds no-break, thin
// and ideographic spaces where the user sees a space. Each is one UTF-16 unit, so places in the text stay.
QString withPlainSpaces(const QString& text) {
  QString plain = text;
  for (QChar& c : plain) {
    if (c.unicode() > 0x7F && c.isSpace()) c = u' ';
  }
  return plain;
}

// Full-width and other compatibility forms of letters, digits and signs ("１２７．０．０．１", "＠") read as
// the characters they stand for (Unicode's form NFKC), as the host reader reads a host: text typed with an
// input method or pasted from a document means what its plain form means.
QString compatibleForm(const QString& text) { return text.normalized(QString::NormalizationForm_KC); }

bool isDigits(const QString& text) {
  return !text.isEmpty() &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Around typed text the URL Standard drops controls and spaces; a person's spaces of every kind go too, and
// so do the invisible format characters (Unicode's class Cf: U+200B, U+202A, U+FEFF and the rest) that text
// copied from documents, chats and file dialogs carries at its ends.
bool isOuter(char32_t c) {
  return c <= 0x20 || QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format;
}

QString withoutOuterSpaces(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end) {
    const bool pair = start + 1 < end && text[start].isHighSurrogate() && text[start + 1].isLowSurrogate();
    if (!isOuter(pair ? QChar::surrogateToUcs4(text[start], text[start + 1]) : text[start].unicode())) break;
    start += pair ? 2 : 1;
  }
  while (end > start) {
    const bool pair = end - 2 >= start && text[end - 2].isHighSurrogate() && text[end - 1].isLowSurrogate();
    if (!isOuter(pair ? QChar::surrogateToUcs4(text[end - 2], text[end - 1]) : text[end - 1].unicode()))
      break;
    end -= pair ? 2 : 1;
  }
  return text.mid(start, end - start);
}

// Text without a scheme as a browser reads what follows "http://": user information up to the last "@",
// the host and the port of the authority, which ends at the first "/", "?", "#" or backslash, and the rest.
struct Authority {
  QString userInfo;
  QString host;
  std::optional<QString> port;
  QString rest;
};

Authority authorityOf(const QString& text) {
  qsizetype end = 0;
  while (end < text.size() && !QStringView(u"/?#\\").contains(text[end])) ++end;
  const QString authority = text.left(end);
  const qsizetype at = authority.lastIndexOf(u'@');
  const QString hostAndPort = authority.mid(at + 1);
  const qsizetype close = hostAndPort.startsWith(u'[') ? hostAndPort.indexOf(u']') : -1;
  const qsizetype colon = hostAndPort.indexOf(u':', close + 1);
  Authority read;
  read.userInfo = authority.left(std::max<qsizetype>(at, 0));
  read.host = hostAndPort.left(colon < 0 ? hostAndPort.size() : colon);
  if (colon >= 0) read.port = hostAndPort.mid(colon + 1);
  read.rest = text.mid(end);
  return read;
}

// A host with no port, or with one written in digits.
bool hasHostForm(const Authority& read) {
  return !read.host.isEmpty() && !hasWhiteSpace(read.host) && (!read.port || isDigits(*read.port));
}

// An IPv4 address as the URL Standard's host parser reads one ("127.0.0.1", "127.0.0.1.", "127.1",
// "2130706433", "0x7f.1"). Written otherwise than as four numbers, a number is an address only
// with a port, as prices, versions and rates are written with a dot and a slash ("10.50/hr", "3.11/x"),
// outside "this network" (0.0.0.0/8, which no packet is sent to and where every number below 16,777,216
// lands), and where the whole text is not numbers joined by "/" and ":" ("1:2/3").
bool isIpv4Host(const Authority& read, const QString& text) {
  const std::optional<QString> address = readWebHost(read.host);
  if (!address || !fourNumbersPattern().match(*address).hasMatch()) return false;
  if (fourPartsPattern().match(read.host).hasMatch()) return true;
  return read.port.has_value() && !address->startsWith(u"0.") && !numbersPattern().match(text).hasMatch();
}

// Four numbers of which one is written in hexadecimal or with a leading zero that makes it octal
// ("010.0.0.1" is 8.0.0.1, "0x7f.0.0.1" is 127.0.0.1): the address loaded is not the one the numbers read
// as decimal ones name, which is how people read them.
bool readsAsAnotherHost(const Authority& read) {
  if (!fourPartsPattern().match(read.host).hasMatch()) return false;
  QStringList decimal;
  for (const QString& part : read.host.split(u'.', Qt::SkipEmptyParts)) {
    if (part.startsWith(u"0x", Qt::CaseInsensitive)) return true;
    bool number = false;
    const qulonglong value = part.toULongLong(&number);
    if (!number) return true;
    decimal.append(QString::number(value));
  }
  return readWebHost(read.host) != decimal.join(u'.');
}

// This machine or its network: localhost (with a final dot or not), an IPv4 address, or a bracketed IPv6
// form, which the address parser then judges.
bool isLocalHost(const Authority& read, const QString& text) {
  if (!hasHostForm(read)) return false;
  const QString host = read.host.toLower();
  if (host == u"localhost" || host == u"localhost.") return true;
  if (host.startsWith(u'[') && host.endsWith(u']') && host.contains(u':')) return true;
  return isIpv4Host(read, text);
}

// A single label of letters, digits, hyphens and underscores as the host reader gives it: numbers
// ("1:2/3" reads as "0.0.0.1") and signs ("c++") name no machine.
bool isSingleName(const Authority& read) {
  static const QRegularExpression label(QStringLiteral(R"(\A[a-z0-9_-]+\z)"));
  const std::optional<QString> name = readWebHost(read.host);
  return name && label.match(*name).hasMatch();
}

// A single name with a port and a path, query or fragment after it ("devbox:3000/x", "ratio:16/9"), as
// development servers and containers of the user's network are reached. A scheme's name starts that
// scheme's address ("sms:5551234?body=hi"). A name and a port alone are words ("mp3:320").
bool isNetworkName(const Authority& read) {
  if (!hasHostForm(read) || !read.port || read.rest.isEmpty() || isKnownScheme(read.host)) return false;
  return isSingleName(read);
}

// A single name without a port followed by a query or fragment that hands a value over
// ("devbox/admin?token=x", "printer?key=x"): a machine of the user's network as much as words. Searched,
// the value would go to the engine.
bool isNameHandingAValue(const Authority& read) {
  return hasHostForm(read) && !read.port && read.userInfo.isEmpty() && isSingleName(read) &&
         handedValuePattern().match(read.rest).hasMatch();
}

// A host where the text names one, for the user information before it: a name, an IP address or a
// bracketed IPv6 form, with a port in digits or none.
bool isWrittenHost(const Authority& read) {
  if (!hasHostForm(read)) return false;
  return read.host.startsWith(u'[') || readWebHost(read.host).has_value();
}

// A name of two labels or more whose last label is two Latin letters or more, or a public suffix in any
// script ("рф", "भारत", "中国") or in its ASCII form ("xn--fiqs8s"), is typed as an address. The labels
// are those the host reader finds, which reads the dots of other scripts ("食狮。中国", "пример．рф") as
// "." and lets one dot end the name ("example.com.").
bool isHostName(const Authority& read) {
  if (!hasHostForm(read)) return false;
  const std::optional<QString> name = readWebHost(read.host);
  if (!name) return false;
  QStringList labels = name->split(QLatin1Char('.'));
  if (labels.last().isEmpty()) labels.removeLast();
  if (labels.size() < 2 || labels.contains(QString())) return false;
  return latinTopLevelPattern().match(labels.last()).hasMatch() || isPublicSuffix(labels.last());
}

// The address that text after "http:" or "https:" and the slashes that follow it names, as the URL
// Standard reads it: up to the query a backslash is a slash ("http:\\h\a" is "http://h/a"); in the query
// and the fragment it stays, escaped as the only form the address holds it in ("?re=%5Cd+"). Written in
// its normalised encoded form, the form the field shows for a loaded page.
std::optional<QString> specialAddress(QStringView scheme, QStringView rest) {
  QString read = scheme.toString() + QStringLiteral("//");
  read.reserve(read.size() + rest.size() + 8);
  bool inPath = true;
  for (const QChar c : rest) {
    if (c == u'?' || c == u'#') inPath = false;
    if (c != u'\\') {
      read += c;
    } else {
      read += inPath ? QStringLiteral("/") : QStringLiteral("%5C");
    }
  }
  const std::optional<QUrl> url = parseUrl(read);
  if (!url || url->host().isEmpty()) return std::nullopt;
  return normalizedUrlText(*url);
}

const TypedText kWords{TypedTextKind::words};
const TypedText kInvalidAddress{TypedTextKind::invalidAddress};

TypedText addressOr(const std::optional<QString>& address, const TypedText& otherwise) {
  return address ? TypedText{TypedTextKind::address, *address} : otherwise;
}

bool isSlash(QChar c) { return c == u'/' || c == u'\\'; }

// What follows a scheme's colon where it names an address of that scheme: a slash ("smb://server/x"), two
// backslashes as a shared folder is written ("smb:\\server\x") or another scheme and its slash
// ("jdbc:postgresql://db/x"). A single backslash starts a formula or an expression ("re:\d+").
bool startsAnAddress(QStringView rest) {
  return rest.startsWith(u'/') || rest.startsWith(u"\\\\") || innerSchemePattern().match(rest).hasMatch();
}

// Text that starts with a scheme. An http or https address is read as the URL Standard reads it, the host
// after any number of slashes or backslashes, none too ("http:127.0.0.1:8080/a"); one that does not parse
// ("http://admin:pw@256.256.256.256/") is no address a tab may load, and is told. Another scheme known to
// browsers, or followed by a slash or by another scheme and its slash ("mailto:x", "smb://server/x",
// "jdbc:postgresql://db/x"), names an address of its own, which the browser does not open and never
// searches.
TypedText schemeAddress(const QString& text, const QRegularExpressionMatch& scheme) {
  const QString name = scheme.captured(1).toLower();
  const QStringView rest = QStringView(text).mid(scheme.capturedEnd());
  if (name != u"http" && name != u"https") {
    return isKnownScheme(name) || startsAnAddress(rest) ? addressOr(text, kWords) : kWords;
  }
  qsizetype host = 0;
  while (host < rest.size() && isSlash(rest[host])) ++host;
  return addressOr(specialAddress(QStringView(text).left(scheme.capturedEnd()), rest.mid(host)),
                   kInvalidAddress);
}

// Text after standardUrlInput, read as an address. localhost and IP addresses, with or without a port, and
// a single name with a port before a path, query or fragment ("devbox:3000/x"), which name machines of the
// user's own network more often than sites with certificates, open over http, whatever follows; one that
// does not parse ("localhost:99999?token=s3cret", "devbox:99999/x", an IPv6 zone) is told. A name with a
// dot opens over https. User information before either ("user@localhost:3000/"), and a user name with a
// password before any host ("alice:pw@devbox:3000", "user:pw@example.com/x"), would go to the engine
// with the rest: told too. A single name handing a value over ("devbox/admin?token=x") is left for the user
// to choose. A word with a question mark ("why?", "a.b?") and a scheme nobody knows ("c++:tutorial",
// "re:invent") are words.
TypedText readAddress(const QString& text) {
  const Authority read = authorityOf(text);
  const bool credentials = !read.userInfo.isEmpty();
  const bool local = isLocalHost(read, text) || isNetworkName(read);
  const bool named = isHostName(read) && (read.port || !credentials);
  if (local && !credentials) {
    const std::optional<QString> address = specialAddress(u"http:", text);
    if (address && readsAsAnotherHost(read)) return {TypedTextKind::addressOrWords, *address};
    return addressOr(address, kInvalidAddress);
  }
  if (named && !credentials) return addressOr(specialAddress(u"https:", text), kWords);
  const QRegularExpressionMatch scheme = schemePattern().match(text);
  const bool knownScheme = scheme.hasMatch() && isKnownScheme(scheme.captured(1));
  const bool password = read.userInfo.contains(u':') && isWrittenHost(read);
  if ((local || named || password) && !knownScheme) return kInvalidAddress;
  if (scheme.hasMatch()) return schemeAddress(text, scheme);
  if (isNameHandingAValue(read)) {
    if (const std::optional<QString> address = specialAddress(u"http:", text)) {
      return {TypedTextKind::addressOrWords, *address};
    }
  }
  return kWords;
}

// The authority after a scheme's colon and the slashes that follow it, up to the path, query or fragment.
QStringView authorityAfter(QStringView rest) {
  qsizetype start = 0;
  while (start < rest.size() && isSlash(rest[start])) ++start;
  qsizetype end = start;
  while (end < rest.size() && !QStringView(u"/?#\\").contains(rest[end])) ++end;
  return rest.mid(start, end - start);
}

// Text with spaces in it is words unless what comes before them could be an address: a host with a port
// ("127.0.0.1:8080/My Doc.html", "devbox:8080/login page"), this machine or its network followed by more
// than a question's start ("127.0.0.1/My Doc.html", "localhost?q=a b"), a name handing a value over
// ("devbox/admin?token=x not working", "wiki.corp/admin?token=x not working"), an http or https address,
// or a scheme and a slash ("file:/", "smb://server/My Doc.xlsx"), whose host holds no space. A scheme's name
// and a colon alone start sentences too ("file: not found error", "http: error codes"), and so does a name
// with a path that hands nothing over ("node.js/express tutorial").
bool hasAddressForm(const QString& text) {
  const Authority read = authorityOf(text);
  if (hasHostForm(read) && read.port) return true;
  if (isNameHandingAValue(read)) return true;
  if (isHostName(read) && handedValuePattern().match(read.rest).hasMatch()) return true;
  if (isLocalHost(read, text) && !questionPattern().match(read.rest).hasMatch()) return true;
  const QRegularExpressionMatch scheme = schemePattern().match(text);
  if (!scheme.hasMatch()) return false;
  const QString name = scheme.captured(1).toLower();
  const QStringView rest = QStringView(text).mid(scheme.capturedEnd());
  if (name != u"http" && name != u"https" && !startsAnAddress(rest)) return false;
  const QStringView host = authorityAfter(rest);
  return std::none_of(host.begin(), host.end(), [](QChar c) { return c.isSpace(); });
}

// A path whose names hold spaces ("../notes/plan b.txt", "C:\Users\a\tax 2025.pdf") ends in a file's
// extension, names no second path and has no colon after its first word, where error messages put one
// after a program's path ("./configure: permission denied", "/usr/bin/ld: cannot find -lssl").
bool isOnePath(const QString& plain) {
  if (!hasWhiteSpace(plain)) return true;
  const QStringList words = plain.simplified().split(u' ');
  if (words.isEmpty() || words.front().endsWith(u':')) return false;
  for (qsizetype at = 1; at < words.size(); ++at) {
    if (pathPattern().match(words.at(at)).hasMatch()) return false;
  }
  return extensionPattern().match(plain).hasMatch();
}

// What the text asks for is judged with every kind of space read as a space; an address is made of the
// text as typed, at the same places. An address written without its scheme and followed by words
// ("192.168.1.1/admin login help", "devbox:8080/login page not loading") could be the address with spaces
// in its path or a question that holds the address: the user chooses. Written with its scheme, it can only
// be the address.
TypedText readUnquoted(const QString& text) {
  if (text.isEmpty()) return {};
  const QString plain = withPlainSpaces(text);
  if (pathPattern().match(plain).hasMatch()) {
    return {isOnePath(plain) ? TypedTextKind::path : TypedTextKind::pathAndWords};
  }
  if (!hasWhiteSpace(plain)) return readAddress(standardUrlInput(text));
  if (!hasAddressForm(plain)) return kWords;
  const TypedText read = readAddress(standardUrlInput(text));
  const QString scheme = leadingScheme(read.address);
  const bool schemeTyped = !scheme.isEmpty() && text.startsWith(scheme + u':', Qt::CaseInsensitive);
  if (read.kind == TypedTextKind::address && !schemeTyped)
    return {TypedTextKind::addressOrWords, read.address};
  return read;
}

// How text may be wrapped around an address, and whether the wrapping could hold words the user searches
// as well: quotation marks an exact phrase, a Markdown link its words.
struct Wrapping {
  const QRegularExpression& (*pattern)();
  bool phrase;
};

constexpr Wrapping kWrappings[] = {{bracketedPattern, false},      {bracketedThenWordsPattern, true},
                                   {backtickedPattern, false},     {parenthesisedPattern, false},
                                   {markdownLinkPattern, true},    {squareBracketedPattern, false},
                                   {curlyBracketedPattern, false}, {starredPattern, false},
                                   {assignedPattern, false},       {quotedPattern, true}};

// Wrappings inside wrappings ("<<http://x/a>>", "(`http://x/a`)") are taken off up to this depth.
constexpr int kMaxWrappings = 4;

TypedText readInside(const QString& text, int depth);

// Text wrapped as mail, chats, notes and Markdown wrap an address, read as what it holds where that is no
// words: angle, square and curly brackets, backticks, parentheses, asterisks and "url=" wrap an address,
// which opens. Quotes do not hide a path or a file's address either; another address between quotes, as a
// Markdown link's address or between angle brackets followed by words could be the exact phrase a search
// engine looks for, a search for the link or a question about the address, as well: the user chooses.
std::optional<TypedText> readWrapped(const QString& text, int depth) {
  if (depth >= kMaxWrappings) return std::nullopt;
  for (const Wrapping& wrapping : kWrappings) {
    const QRegularExpressionMatch wrapped = wrapping.pattern().match(text);
    if (!wrapped.hasMatch()) continue;
    const TypedText inside = readInside(withoutOuterSpaces(wrapped.captured(1)), depth + 1);
    if (inside.kind == TypedTextKind::words || inside.kind == TypedTextKind::empty) continue;
    const bool searchable = inside.kind == TypedTextKind::address && leadingScheme(inside.address) != u"file";
    if (wrapping.phrase && searchable) return TypedText{TypedTextKind::addressOrWords, inside.address};
    return inside;
  }
  return std::nullopt;
}

TypedText readInside(const QString& text, int depth) {
  if (std::optional<TypedText> wrapped = readWrapped(text, depth)) return *std::move(wrapped);
  // Other wrapped text is read as typed, quotes and all, as the exact phrase a search engine looks for.
  return readUnquoted(text);
}

}  // namespace

bool isKnownScheme(const QString& scheme) {
  // Schemes a browser loads itself or hands to another application, and a database connection's, which
  // holds its user and password in any form ("jdbc:oracle:thin:alice/pw@db:1521:x"); anything else typed
  // with a colon is text the user wants searched.
  static const QSet<QString> known = {
      QStringLiteral("http"),        QStringLiteral("https"),    QStringLiteral("varnel"),
      QStringLiteral("about"),       QStringLiteral("file"),     QStringLiteral("ftp"),
      QStringLiteral("javascript"),  QStringLiteral("data"),     QStringLiteral("blob"),
      QStringLiteral("mailto"),      QStringLiteral("tel"),      QStringLiteral("sms"),
      QStringLiteral("view-source"), QStringLiteral("ws"),       QStringLiteral("wss"),
      QStringLiteral("chrome"),      QStringLiteral("edge"),     QStringLiteral("intent"),
      QStringLiteral("market"),      QStringLiteral("magnet"),   QStringLiteral("geo"),
      QStringLiteral("skype"),       QStringLiteral("whatsapp"), QStringLiteral("tg"),
      QStringLiteral("jdbc")};
  return known.contains(scheme.toLower());
}

QString leadingScheme(const QString& text) { return schemePattern().match(text).captured(1).toLower(); }

bool mayBeginAPassword(const QString& text) {
  return passwordStartPattern().match(compatibleForm(withPlainSpaces(text))).hasMatch();
}

bool holdsAPassword(const QString& text) {
  return passwordPattern().match(compatibleForm(withPlainSpaces(text))).hasMatch();
}

TypedText readTypedText(const QString& input) {
  const QString text = withoutOuterSpaces(input);
  const QString compatible = compatibleForm(text);
  TypedText read = readInside(compatible, 0);
  // Where the text as typed reads alike, the address is made of it, with the characters typed.
  if (compatible != text) {
    const TypedText typed = readInside(text, 0);
    if (typed.kind == read.kind) read = typed;
  }
  // Text that holds a user name and a password before a host, searched, would take the password to the
  // engine, whatever else it reads as.
  const bool searchable = read.kind == TypedTextKind::words || read.kind == TypedTextKind::addressOrWords ||
                          read.kind == TypedTextKind::pathAndWords;
  return searchable && holdsAPassword(text) ? kInvalidAddress : read;
}

}  // namespace foundation
