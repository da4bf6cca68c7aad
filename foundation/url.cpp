#include "foundation/url.h"

#include "foundation/utf8.h"

#include <QByteArray>
#include <QStringList>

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

// Web pages and address bars use characters that RFC 3986 leaves out of paths and queries ("|" in font
// and analytics links, "{" "}" "^" "`" '"' "<" ">"). Browsers send them percent-encoded rather than
// refusing the address, so they are encoded here before the strict parse; in the scheme or the
// authority they still make the text invalid.
QString encodeLooseCharactersAfterAuthority(const QString& text) {
  static const QString kLoose = QStringLiteral("\"<>^`{|}");
  const qsizetype schemeEnd = text.indexOf(QLatin1Char(':'));
  if (schemeEnd < 0) return text;
  qsizetype start = schemeEnd + 1;
  if (text.mid(start, 2) == u"//") {
    start += 2;
    while (start < text.size() && !QStringView(u"/?#").contains(text[start])) ++start;
  }
  QString result = text.left(start);
  for (qsizetype i = start; i < text.size(); ++i) {
    const QChar c = text[i];
    if (kLoose.contains(c)) {
      result += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    } else {
      result += c;
    }
  }
  return result;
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

std::optional<QUrl> parseUrl(const QString& text) {
  QUrl url(encodeLooseCharactersAfterAuthority(text), QUrl::StrictMode);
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
  return normalized.toString(QUrl::FullyEncoded);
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
