#include "foundation/url.h"

#include "foundation/public_suffixes.h"
#include "foundation/utf8.h"
#include "foundation/web_host.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace foundation {

namespace {

bool isAsciiAlphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

QString percentEncode(const QString& text, const char* unreserved, bool spaceAsPlus) {
  static const char kHex[] = "0123456789ABCDEF";
  const QByteArray utf8 = text.toUtf8();
  QString encoded;
  encoded.reserve(utf8.size());
  for (const char c : utf8) {
    if (isAsciiAlphanumeric(c) || (c != '\0' && std::strchr(unreserved, c))) {
      encoded += QLatin1Char(c);
    } else if (spaceAsPlus && c == ' ') {
      encoded += QLatin1Char('+');
    } else {
      const auto byte = static_cast<unsigned char>(c);
      encoded += QLatin1Char('%');
      encoded += QLatin1Char(kHex[byte >> 4]);
      encoded += QLatin1Char(kHex[byte & 0xF]);
    }
  }
  return encoded;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes "%XX" escapes into bytes and reads the bytes as UTF-8; a "%" without two hex digits stays.
QString percentDecode(const QString& text, bool plusAsSpace) {
  const QByteArray utf8 = text.toUtf8();
  QByteArray bytes;
  bytes.reserve(utf8.size());
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '%' && i + 2 < utf8.size() && hexValue(utf8[i + 1]) >= 0 && hexValue(utf8[i + 2]) >= 0) {
      bytes += static_cast<char>(hexValue(utf8[i + 1]) * 16 + hexValue(utf8[i + 2]));
      i += 2;
    } else {
      bytes += (plusAsSpace && c == '+') ? ' ' : c;
    }
  }
  return QString::fromUtf8(bytes);
}

bool isHexDigit(QChar c) { return c.unicode() < 0x80 && hexValue(static_cast<char>(c.unicode())) >= 0; }

// Web pages and address bars use characters that RFC 3986 leaves out of paths and queries ("|" in font
// and analytics links, "{" "}" "^" "`" '"' "<" ">"), and a "%" that starts no escape ("50%off",
// "?q=100%"). Browsers send these rather than refusing the address; QUrl can only hold them encoded, as
// the web engine also reports such a page, so they are encoded here before the strict parse.
QString encodeLooseCharacters(QStringView text) {
  static const QString kLoose = QStringLiteral("\"<>^`{|}");
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool strayPercent =
        c == u'%' && !(i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]));
    if (kLoose.contains(c) || strayPercent) {
      result += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    } else {
      result += c;
    }
  }
  return result;
}

bool isWebScheme(const QString& scheme) {
  const QString lower = scheme.toLower();
  return lower == u"http" || lower == u"https" || lower == u"ws" || lower == u"wss";
}

// Inside its brackets an IPv6 address holds hex digits, colons and the dots of an IPv4 ending only: the
// URL Standard reads no zone ("[fe80::1%25eth0]"), which QUrl would keep.
bool isIpv6Text(QStringView text) {
  return std::all_of(text.begin(), text.end(),
                     [](QChar c) { return isHexDigit(c) || c == u':' || c == u'.'; });
}

// The authority of a web address with its host and port as browsers read them (web_host.h); the user
// information stays for the caller to judge. Nothing when the host or port is no host or port at all.
std::optional<QString> readWebAuthority(const QString& authority) {
  const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
  const QString userInfo = encodeLooseCharacters(QStringView(authority).left(at + 1));
  const QString hostAndPort = authority.mid(at + 1);
  QString host;
  std::optional<QString> port;
  if (hostAndPort.startsWith(QLatin1Char('['))) {
    const qsizetype close = hostAndPort.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    host = hostAndPort.left(close + 1);
    if (!isIpv6Text(QStringView(host).mid(1, close - 1))) return std::nullopt;
    const QString rest = hostAndPort.mid(close + 1);
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':'))) return std::nullopt;
    if (!rest.isEmpty()) port = rest.mid(1);
  } else {
    const qsizetype colon = hostAndPort.indexOf(QLatin1Char(':'));
    host = hostAndPort.left(colon < 0 ? hostAndPort.size() : colon);
    if (colon >= 0) port = hostAndPort.mid(colon + 1);
    if (!host.isEmpty()) {
      const std::optional<QString> read = readWebHost(host);
      if (!read) return std::nullopt;
      host = *read;
    }
  }
  QString portText;
  if (port) {
    const std::optional<int> number = readWebPort(*port);
    if (!number) return std::nullopt;
    if (*number >= 0) portText = QLatin1Char(':') + QString::number(*number);
  }
  return userInfo + host + portText;
}

// The text as QUrl can parse it strictly without reading it differently from a browser: the authority
// of a web address read as above, loose characters after the authority encoded.
std::optional<QString> prepareForParsing(const QString& text) {
  const qsizetype schemeEnd = text.indexOf(QLatin1Char(':'));
  if (schemeEnd < 0) return text;
  qsizetype start = schemeEnd + 1;
  QString prefix = text.left(start);
  if (text.mid(start, 2) == u"//") {
    start += 2;
    qsizetype end = start;
    while (end < text.size() && !QStringView(u"/?#").contains(text[end])) ++end;
    QString authority = text.mid(start, end - start);
    if (isWebScheme(text.left(schemeEnd))) {
      const std::optional<QString> read = readWebAuthority(authority);
      if (!read) return std::nullopt;
      authority = *read;
    }
    prefix += QStringLiteral("//") + authority;
    start = end;
  }
  return prefix + encodeLooseCharacters(QStringView(text).mid(start));
}

// Qt 6.4's own path normalisation turns "/a/./b/../c" into "/a//c", so dot segments are removed here
// by the standard's algorithm, on the encoded path. ".." never climbs above the root.
QString removeDotSegments(const QString& path) {
  const QStringList input = path.split(QLatin1Char('/'));
  QStringList output;
  for (qsizetype i = 0; i < input.size(); ++i) {
    const QString& segment = input[i];
    if (segment != u"." && segment != u"..") {
      output.append(segment);
      continue;
    }
    // The first entry is the empty text before the leading slash.
    if (segment == u".." && output.size() > 1) output.removeLast();
    if (i == input.size() - 1) output.append(QString());
  }
  return output.join(QLatin1Char('/'));
}

// Space, the C0 controls, DEL and the backslash, which parsers disagree about or silently repair.
bool hasRefusedCharacter(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u <= 0x20 || u == 0x7F || u == u'\\') return true;
  }
  return false;
}

bool isSpecialScheme(const QString& scheme) {
  return isWebScheme(scheme) || scheme == u"ftp" || scheme == u"file";
}

// The written form two spellings of one address share: the standard's serialisation, as far as QUrl
// holds it, with the escapes QUrl writes in one way only (upper case, unreserved characters decoded).
// The standard escapes "'" in the query of a special address, as the web engine does.
std::optional<QString> comparedForm(const QString& text) {
  std::optional<QUrl> url = parseUrl(standardUrlInput(text));
  if (!url) return std::nullopt;
  const bool special = isSpecialScheme(url->scheme());
  if (special && url->path().isEmpty()) url->setPath(QStringLiteral("/"));
  QString written = normalizedUrlText(*url);
  const qsizetype query = written.indexOf(QLatin1Char('?'));
  if (!special || query < 0) return written;
  const qsizetype fragment = written.indexOf(QLatin1Char('#'), query);
  const qsizetype queryEnd = fragment < 0 ? written.size() : fragment;
  return written.left(query) + written.mid(query, queryEnd - query).replace(u'\'', QStringLiteral("%27")) +
         written.mid(queryEnd);
}

}  // namespace

std::optional<QUrl> webUrl(const QString& text) {
  if (hasRefusedCharacter(text)) return std::nullopt;
  std::optional<QUrl> url = parseUrl(text);
  if (!url || (url->scheme() != u"http" && url->scheme() != u"https")) return std::nullopt;
  if (urlHost(*url).isEmpty() || !url->userInfo().isEmpty()) return std::nullopt;
  const std::optional<int> port = effectivePort(*url);
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  return url;
}

QString standardUrlInput(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text[start].unicode() <= 0x20) ++start;
  while (end > start && text[end - 1].unicode() <= 0x20) --end;
  QString input;
  input.reserve(end - start);
  for (qsizetype i = start; i < end; ++i) {
    const char16_t c = text[i].unicode();
    if (c == u'\t' || c == u'\n' || c == u'\r') continue;
    if (c < 0x20 || c == u' ' || c == 0x7F) {
      input += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    } else {
      input += text[i];
    }
  }
  return input;
}

std::optional<QUrl> parseUrl(const QString& text) {
  const std::optional<QString> prepared = prepareForParsing(text);
  if (!prepared) return std::nullopt;
  QUrl url(*prepared, QUrl::StrictMode);
  if (!url.isValid()) {
    return std::nullopt;
  }
  return url;
}

std::optional<int> defaultPort(const QString& scheme) {
  const QString lower = scheme.toLower();
  if (lower == u"http" || lower == u"ws") return 80;
  if (lower == u"https" || lower == u"wss") return 443;
  return std::nullopt;
}

std::optional<int> effectivePort(const QUrl& url) {
  if (url.port() >= 0) {
    return url.port();
  }
  return defaultPort(url.scheme());
}

QString urlHost(const QUrl& url) { return url.host(QUrl::FullyEncoded).toLower(); }

QString shownHost(const QUrl& url) {
  const QString name = urlHost(url);
  static const QString kWww = QStringLiteral("www.");
  if (!name.startsWith(kWww)) return name;
  const QString rest = name.mid(kWww.size());
  return isRegistrableName(rest) ? rest : name;
}

std::optional<QString> urlOrigin(const QUrl& url) {
  const std::optional<int> standardPort = defaultPort(url.scheme());
  const QString host = urlHost(url);
  if (!standardPort || host.isEmpty()) {
    return std::nullopt;
  }
  const QString shownHost =
      host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
  QString origin = url.scheme().toLower() + QStringLiteral("://") + shownHost;
  if (url.port() >= 0 && url.port() != *standardPort) {
    origin += QLatin1Char(':') + QString::number(url.port());
  }
  return origin;
}

std::optional<QString> webOrigin(const QString& text) {
  const std::optional<QUrl> url = webUrl(text);
  return url ? urlOrigin(*url) : std::nullopt;
}

QString normalizedUrlText(const QUrl& url) {
  QUrl normalized = url;
  if (url.port() >= 0 && defaultPort(url.scheme()) == url.port()) {
    normalized.setPort(-1);
  }
  normalized.setPath(removeDotSegments(normalized.path(QUrl::FullyEncoded)), QUrl::TolerantMode);
  return encodedUrlText(normalized);
}

QString encodedUrlText(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

bool sameAddress(const QString& a, const QString& b) {
  if (a == b) return true;
  const std::optional<QString> first = comparedForm(a);
  return first && first == comparedForm(b);
}

QString encodedAddress(const QString& text) {
  // The display form differs from the encoded one only by spaces and characters past ASCII.
  const bool encoded =
      std::none_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c.unicode() > 0x7F; });
  if (encoded) return text;
  QString spaced = text;
  const std::optional<QUrl> url = webUrl(spaced.replace(QLatin1Char(' '), QStringLiteral("%20")));
  return url ? encodedUrlText(*url) : text;
}

QString normalizeHost(const QString& host) {
  const QString trimmed = host.trimmed();
  if (trimmed.isEmpty()) {
    return {};
  }
  QUrl probe;
  probe.setHost(trimmed, QUrl::StrictMode);
  if (!probe.isValid() || probe.host().isEmpty()) {
    return {};
  }
  return probe.host(QUrl::FullyEncoded).toLower();
}

QString encodeUriComponent(const QString& text) { return percentEncode(text, "-_.!~*'()", false); }

QString encodeQueryComponent(const QString& text) { return percentEncode(text, "-_.~", true); }

QString decodeQueryComponent(const QString& text) { return percentDecode(text, true); }

QString decodeUriComponent(const QString& text) { return percentDecode(text, false); }

std::optional<QString> decodeUriComponentStrict(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  QByteArray bytes;
  bytes.reserve(utf8.size());
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '%') {
      bytes += utf8[i];
      continue;
    }
    const int high = i + 2 < utf8.size() ? hexValue(utf8[i + 1]) : -1;
    const int low = i + 2 < utf8.size() ? hexValue(utf8[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decodeUtf8Strict(bytes);
}

QString buildQuery(const QueryItems& items) {
  QStringList pairs;
  pairs.reserve(items.size());
  for (const auto& [name, value] : items) {
    pairs += encodeQueryComponent(name) + QLatin1Char('=') + encodeQueryComponent(value);
  }
  return pairs.join(QLatin1Char('&'));
}

QueryItems parseQuery(const QString& query) {
  QueryItems items;
  for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const qsizetype equals = pair.indexOf(QLatin1Char('='));
    if (equals < 0) {
      items.append({decodeQueryComponent(pair), QString()});
    } else {
      items.append({decodeQueryComponent(pair.left(equals)), decodeQueryComponent(pair.mid(equals + 1))});
    }
  }
  return items;
}

QueryItems queryItems(const QUrl& url) { return parseQuery(url.query(QUrl::FullyEncoded)); }

std::optional<QString> queryValue(const QUrl& url, const QString& name) {
  for (const auto& [key, value] : queryItems(url)) {
    if (key == name) {
      return value;
    }
  }
  return std::nullopt;
}

QUrl withQuery(QUrl url, const QueryItems& items) {
  if (items.isEmpty()) {
    url.setQuery(QString());
  } else {
    url.setQuery(buildQuery(items), QUrl::StrictMode);
  }
  return url;
}

}  // namespace foundation
