#include "varnel/services/content_disposition.h"

#include "foundation/utf8.h"

namespace varnel::services {

namespace {

bool isAlphaNumeric(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isTokenChar(char16_t c) { return isAlphaNumeric(c) || QStringView(u"!#$%&'*+-.^_`|~").contains(c); }

// What an extended value may hold besides percent escapes.
bool isAttributeChar(char16_t c) { return isAlphaNumeric(c) || QStringView(u"!#$&+-.^_`|~").contains(c); }

// Text inside quotes, escaped or not: tabs, spaces, visible ASCII and anything past it.
bool isQuotable(char16_t c) { return c == u'\t' || (c >= 0x20 && c != 0x7F); }

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// One pass over the header value; every method leaves the position after what it read.
class Reader {
 public:
  explicit Reader(QStringView text) : text_(text) {}

  bool atEnd() const { return at_ >= text_.size(); }
  bool next(char16_t c) const { return !atEnd() && text_.at(at_) == c; }

  void skipSpace() {
    while (next(u' ') || next(u'\t')) ++at_;
  }

  bool take(char16_t c) {
    if (!next(c)) return false;
    ++at_;
    return true;
  }

  std::optional<QString> token() {
    const qsizetype start = at_;
    while (!atEnd() && isTokenChar(text_.at(at_).unicode())) ++at_;
    if (at_ == start) return std::nullopt;
    return text_.mid(start, at_ - start).toString();
  }

  std::optional<QString> quoted() {
    if (!take(u'"')) return std::nullopt;
    QString out;
    while (!atEnd()) {
      const char16_t c = text_.at(at_++).unicode();
      if (c == u'"') return out;
      if (c == u'\\') {
        if (atEnd()) return std::nullopt;
        const char16_t escaped = text_.at(at_++).unicode();
        if (!isQuotable(escaped)) return std::nullopt;
        out.append(QChar(escaped));
      } else if (isQuotable(c)) {
        out.append(QChar(c));
      } else {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

 private:
  QStringView text_;
  qsizetype at_ = 0;
};

// A parameter's value and whether it came quoted.
struct Value {
  QString text;
  bool quoted = false;
};

std::optional<QByteArray> percentDecoded(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c == u'%') {
      const int high = i + 2 < text.size() ? hexValue(text.at(i + 1).unicode()) : -1;
      const int low = high >= 0 ? hexValue(text.at(i + 2).unicode()) : -1;
      if (low < 0) return std::nullopt;
      bytes.append(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (isAttributeChar(c)) {
      bytes.append(static_cast<char>(c));
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

// charset'language'value, in one of the two charsets every reader must know. ISO-8859-1 has no
// characters at 0x80 to 0x9F: bytes there mean the charset was misdeclared.
std::optional<QString> extendedValue(const Value& value) {
  if (value.quoted) return std::nullopt;
  const qsizetype first = value.text.indexOf(u'\'');
  const qsizetype second = first < 0 ? -1 : value.text.indexOf(u'\'', first + 1);
  if (second < 0) return std::nullopt;
  const QString charset = value.text.left(first).toLower();
  const std::optional<QByteArray> bytes = percentDecoded(QStringView(value.text).mid(second + 1));
  if (!bytes) return std::nullopt;
  if (charset == u"utf-8") return foundation::decodeUtf8Strict(*bytes);
  if (charset != u"iso-8859-1") return std::nullopt;
  for (const char byte : *bytes) {
    const auto unit = static_cast<unsigned char>(byte);
    if (unit >= 0x80 && unit <= 0x9F) return std::nullopt;
  }
  return QString::fromLatin1(*bytes);
}

std::optional<QString> nonEmpty(std::optional<QString> name) {
  if (name && name->isEmpty()) return std::nullopt;
  return name;
}

}  // namespace

std::optional<QString> ContentDisposition::fileName(QByteArrayView value) {
  const std::optional<QString> utf8 = foundation::decodeUtf8Strict(value);
  const QString text = utf8 ? *utf8 : QString::fromLatin1(value);
  Reader reader(text);
  reader.skipSpace();
  if (!reader.token()) return std::nullopt;
  std::optional<Value> plain;
  std::optional<Value> extended;
  for (;;) {
    reader.skipSpace();
    if (reader.atEnd()) break;
    if (!reader.take(u';')) return std::nullopt;
    reader.skipSpace();
    // Servers often end the value with a ";": nothing follows it, so nothing is lost.
    if (reader.atEnd()) break;
    const std::optional<QString> name = reader.token();
    if (!name) return std::nullopt;
    reader.skipSpace();
    if (!reader.take(u'=')) return std::nullopt;
    reader.skipSpace();
    const bool quoted = reader.next(u'"');
    const std::optional<QString> found = quoted ? reader.quoted() : reader.token();
    if (!found) return std::nullopt;
    const QString key = name->toLower();
    std::optional<Value>* slot = key == u"filename" ? &plain : key == u"filename*" ? &extended : nullptr;
    if (!slot) continue;
    // Two names for one file: neither can be trusted to be the one meant.
    if (slot->has_value()) return std::nullopt;
    *slot = Value{*found, quoted};
  }
  if (extended) {
    if (auto decoded = nonEmpty(extendedValue(*extended))) return decoded;
  }
  return plain ? nonEmpty(plain->text) : std::nullopt;
}

}  // namespace varnel::services
