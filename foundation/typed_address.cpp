#include "foundation/typed_address.h"

#include "foundation/public_suffixes.h"
#include "foundation/url.h"
#include "foundation/web_host.h"

#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace foundation {

namespace {

const QRegularExpression& localhostPattern() {
  static const QRegularExpression pattern(
      QStringLiteral(R"(\Alocalhost(:\d+)?([/?#].*)?\z)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

// A name, an optional port and what follows the host.
const QRegularExpression& hostPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A([^\s/?#@:]+)(:\d+)?([/?#].*)?\z)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

const QRegularExpression& latinTopLevelPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A[a-zA-Z]{2,}\z)"));
  return pattern;
}

const QRegularExpression& schemePattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A([a-zA-Z][a-zA-Z0-9+.\-]*):)"));
  return pattern;
}

// A bracketed IPv6 address, an optional port and what follows the host.
const QRegularExpression& ipv6Pattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A\[[0-9A-Fa-f:.]+\](:\d+)?([/?#].*)?\z)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

const QRegularExpression& ipv4Pattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A\d{1,3}(\.\d{1,3}){3}(:\d+)?([/?#].*)?\z)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

// A path of this machine as people write one: from the root, the home folder, the working folder, a
// drive or a shared folder. A single backslash starts no path: "\frac" is how a formula is searched.
const QRegularExpression& pathPattern() {
  static const QRegularExpression pattern(QStringLiteral(R"(\A(/|~(/|\z)|\.\.?[/\\]|[A-Za-z]:[/\\]|\\\\))"));
  return pattern;
}

bool hasWhiteSpace(const QString& text) {
  for (const QChar c : text) {
    if (c.isSpace()) return true;
  }
  return false;
}

// A name of two labels or more whose last label is two Latin letters or more, or a public suffix in any
// script ("рф", "भारत", "中国") or in its ASCII form ("xn--fiqs8s"), is typed as an address. The labels
// are those the host reader finds, which reads the dots of other scripts ("食狮。中国", "пример．рф") as
// "." and lets one dot end the name ("example.com.").
bool isHostName(const QRegularExpressionMatch& host) {
  if (!host.hasMatch()) return false;
  const std::optional<QString> name = readWebHost(host.captured(1));
  if (!name) return false;
  QStringList labels = name->split(QLatin1Char('.'));
  if (labels.last().isEmpty()) labels.removeLast();
  if (labels.size() < 2 || labels.contains(QString())) return false;
  return latinTopLevelPattern().match(labels.last()).hasMatch() || isPublicSuffix(labels.last());
}

// An address for the text after "http://": localhost and IP addresses, which name machines of the user's
// own network more often than sites with certificates. Written in its normalised encoded form, the form
// the field shows for a loaded page, whatever spaces or other characters it was typed with.
std::optional<QString> asHttpAddress(const QString& text) {
  const std::optional<QUrl> url = parseUrl(QStringLiteral("http://") + text);
  if (!url) return std::nullopt;
  return normalizedUrlText(*url);
}

bool isSlash(QChar c) { return c == u'/' || c == u'\\'; }

// An http or https address as the URL Standard reads it: the slashes after "http:" or "https:" are any
// number of them, none too ("http:127.0.0.1:8080/a", "http:/h/a", "https:///h/a"), and up to the query a
// backslash is a slash ("http:\\h\a" is "http://h/a").
QString asSpecialAddress(const QString& text, const QRegularExpressionMatch& scheme) {
  qsizetype host = scheme.capturedEnd();
  while (host < text.size() && isSlash(text[host])) ++host;
  QString read = text.left(scheme.capturedEnd()) + QStringLiteral("//");
  read.reserve(text.size() + 2);
  bool inPath = true;
  for (qsizetype at = host; at < text.size(); ++at) {
    const QChar c = text[at];
    if (c == u'?' || c == u'#') inPath = false;
    read += inPath && c == u'\\' ? QChar(u'/') : c;
  }
  return read;
}

// An address for the text after "https://", when it parses to a dotted host.
std::optional<QString> asHttpsHost(const QString& text) {
  const std::optional<QUrl> url = parseUrl(QStringLiteral("https://") + text);
  if (!url || !url->host().contains(u'.')) return std::nullopt;
  return normalizedUrlText(*url);
}

// Around typed text the URL Standard drops controls and spaces, and a person's spaces of every kind go too.
QString withoutOuterSpaces(const QString& text) {
  const auto outer = [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); };
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && outer(text[start])) ++start;
  while (end > start && outer(text[end - 1])) --end;
  return text.mid(start, end - start);
}

// Text with spaces in it is words unless what comes before them can only be an address: an http or
// https address, whose host holds no space as the URL Standard reads it, "file:/", or a name with a port.
// A scheme's name and a colon alone start sentences too ("file: not found error"), and so does a name
// with a slash ("node.js/express tutorial", "10.0.0.1/8 private range explained").
bool hasAddressForm(const QString& spaced) {
  const QRegularExpressionMatch host = hostPattern().match(spaced);
  if (host.hasMatch() && host.capturedLength(2) > 0) return true;
  if (ipv6Pattern().match(spaced).capturedLength(1) > 0) return true;
  const QRegularExpressionMatch scheme = schemePattern().match(spaced);
  const QString name = scheme.captured(1).toLower();
  if (name == u"http" || name == u"https") return true;
  return name == u"file" && QStringView(spaced).mid(scheme.capturedEnd()).startsWith(u'/');
}

// The address typed text without white space names, if it names one.
std::optional<QString> addressOf(const QString& text) {
  if (localhostPattern().match(text).hasMatch()) return asHttpAddress(text);
  const QRegularExpressionMatch host = hostPattern().match(text);
  const bool hostName = isHostName(host);
  if (hostName && host.capturedLength(2) > 0) return asHttpsHost(text);
  const QRegularExpressionMatch scheme = schemePattern().match(text);
  if (scheme.hasMatch()) {
    const QString name = scheme.captured(1).toLower();
    if (name == u"http" || name == u"https") {
      const std::optional<QUrl> url = parseUrl(asSpecialAddress(text, scheme));
      if (!url || url->host().isEmpty()) return std::nullopt;
      return normalizedUrlText(*url);
    }
    if (isKnownScheme(name)) return text;
    return std::nullopt;
  }
  if (ipv4Pattern().match(text).hasMatch() || ipv6Pattern().match(text).hasMatch()) {
    return asHttpAddress(text);
  }
  if (hostName) return asHttpsHost(text);
  return std::nullopt;
}

}  // namespace

bool isKnownScheme(const QString& scheme) {
  // Schemes a browser loads itself or hands to another application; anything else typed with a colon
  // is text the user wants searched.
  static const QSet<QString> known = {
      QStringLiteral("http"),        QStringLiteral("https"),    QStringLiteral("varnel"),
      QStringLiteral("about"),       QStringLiteral("file"),     QStringLiteral("ftp"),
      QStringLiteral("javascript"),  QStringLiteral("data"),     QStringLiteral("blob"),
      QStringLiteral("mailto"),      QStringLiteral("tel"),      QStringLiteral("sms"),
      QStringLiteral("view-source"), QStringLiteral("ws"),       QStringLiteral("wss"),
      QStringLiteral("chrome"),      QStringLiteral("edge"),     QStringLiteral("intent"),
      QStringLiteral("market"),      QStringLiteral("magnet"),   QStringLiteral("geo"),
      QStringLiteral("skype"),       QStringLiteral("whatsapp"), QStringLiteral("tg")};
  return known.contains(scheme.toLower());
}

QString leadingScheme(const QString& text) { return schemePattern().match(text).captured(1).toLower(); }

TypedText readTypedText(const QString& input) {
  const QString text = withoutOuterSpaces(input);
  if (text.isEmpty()) return {};
  if (pathPattern().match(text).hasMatch()) return {TypedTextKind::path};
  const QString read = standardUrlInput(text);
  const bool mayBeAddress = !hasWhiteSpace(text) || hasAddressForm(read);
  const std::optional<QString> address = mayBeAddress ? addressOf(read) : std::nullopt;
  if (!address) return {TypedTextKind::words};
  return {TypedTextKind::address, *address};
}

}  // namespace foundation
