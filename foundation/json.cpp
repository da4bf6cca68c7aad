/*
 * Reads typed values out of JSON objects, parses and writes JSON text, and repairs text that holds
 * half a surrogate pair. The require and optional functions share find and one converter per type,
 * which throws FormatError naming the key when the type is wrong. parseJson feeds a JsonBuilder
 * under limits, and the tolerant variants mend the text before taking the same path.
 * mendUnpairedSurrogates returns the mended text together with the top-level keys under which an
 * unpaired escape was found.
 */
#include "foundation/json.h"

#include "foundation/errors.h"
#include "foundation/json_builder.h"
#include "foundation/json_nesting.h"

#include <QSet>

#include <limits>

namespace foundation {

namespace {

QString keyName(std::string_view key) {
  return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

[[noreturn]] void throwWrongType(std::string_view key, const char* expected) {
  throw FormatError(
      QStringLiteral("The value of \"%1\" must be %2.").arg(keyName(key), QLatin1String(expected)));
}

// The value under `key`, or nullptr when the key is missing or null.
const Json* find(const Json& object, std::string_view key) {
  // A value that is no object throws here, so even the optional functions do not pass it off as a
  // missing key.
  requireObjectValue(object);
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return nullptr;
  }
  return &*it;
}

// The reference points into the object passed in, so it must not be used after that object is
// changed or gone.
const Json& require(const Json& object, std::string_view key) {
  const Json* value = find(object, key);
  if (!value) {
    throw FormatError(QStringLiteral("The value of \"%1\" is missing.").arg(keyName(key)));
  }
  return *value;
}

QString stringOf(const Json& value, std::string_view key) {
  if (!value.is_string()) {
    throwWrongType(key, "text");
  }
  return toQString(value);
}

bool boolOf(const Json& value, std::string_view key) {
  if (!value.is_boolean()) {
    throwWrongType(key, "true or false");
  }
  return value.get<bool>();
}

qint64 intOf(const Json& value, std::string_view key) {
  // The parser stores non-negative integers as unsigned. Without the range check
  // 9223372036854775808, one above the largest qint64, would turn negative in the cast.
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
      throwWrongType(key, "a 64-bit integer");
    }
    return static_cast<qint64>(unsignedValue);
  }
  // A number written as 1.0 is stored as floating point and refused here, even though its value is
  // whole.
  if (!value.is_number_integer()) {
    throwWrongType(key, "an integer");
  }
  return value.get<qint64>();
}

double doubleOf(const Json& value, std::string_view key) {
  // Integers pass as well, so 3 reads as 3.0; beyond 2^53 the conversion may round.
  if (!value.is_number()) {
    throwWrongType(key, "a number");
  }
  return value.get<double>();
}

Time timeOf(const Json& value, std::string_view key) {
  const auto time = Time::tryParse(stringOf(value, key));
  if (!time) {
    throwWrongType(key, "a date and time");
  }
  return *time;
}

bool isHex(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The code unit of a "\uXXXX" escape starting at `at`, or nothing when there is no such escape.
std::optional<char16_t> escapeAt(const QString& text, qsizetype at) {
  // The length check comes first and also covers callers that look for a second half just past the
  // end of the text.
  if (at + 6 > text.size() || text[at] != u'\\' || text[at + 1] != u'u') {
    return std::nullopt;
  }
  for (qsizetype i = at + 2; i < at + 6; ++i) {
    if (!isHex(text[i])) {
      return std::nullopt;
    }
  }
  return static_cast<char16_t>(text.mid(at + 2, 4).toUShort(nullptr, 16));
}

// Whether the text holds a surrogate, raw or as an escape: most texts hold none and need no copy.
bool holdsSurrogates(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isSurrogate()) return true;
    if (text[i] != u'\\') continue;
    const std::optional<char16_t> unit = escapeAt(text, i);
    if (unit && QChar::isSurrogate(*unit)) return true;
    ++i;
  }
  return false;
}

// Replaces unpaired surrogates, raw or as escapes, with U+FFFD; valid pairs stay as they are.
// (QString::toUtf8 would turn a raw one into "?", and the JSON parser refuses an unpaired escape.)
QString mendSurrogateEscapes(const QString& text) {
  if (!holdsSurrogates(text)) return text;
  QString mended;
  // Each replacement is as long as what it replaces, one unit for a raw half and six for an
  // escape, so the mended text has the length of the original.
  mended.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i].isSurrogate()) {
      if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        mended += text.mid(i, 2);
        i += 2;
      } else {
        mended += QChar(QChar::ReplacementCharacter);
        ++i;
      }
      continue;
    }
    if (text[i] != u'\\' || i + 1 >= text.size()) {
      mended += text[i++];
      continue;
    }
    const std::optional<char16_t> unit = escapeAt(text, i);
    if (!unit) {
      // The backslash and its next character are copied as one step; going on by one would read
      // the tail of an escaped backslash as a new escape.
      mended += text.mid(i, 2);
      i += 2;
      continue;
    }
    if (QChar::isHighSurrogate(*unit)) {
      const std::optional<char16_t> next = escapeAt(text, i + 6);
      if (next && QChar::isLowSurrogate(*next)) {
        mended += text.mid(i, 12);
        i += 12;
        continue;
      }
    }
    mended += QChar::isSurrogate(*unit) ? QStringLiteral("\\ufffd") : text.mid(i, 6);
    i += 6;
  }
  return mended;
}

// Whether the escape at `at` is a surrogate without its other half.
bool unpairedSurrogateEscape(const QString& text, qsizetype at, char16_t unit) {
  if (!QChar::isSurrogate(unit)) return false;
  // Callers jump over the low half of a whole pair, so a low half seen here has no partner.
  if (!QChar::isHighSurrogate(unit)) return true;
  const std::optional<char16_t> next = escapeAt(text, at + 6);
  return !next || !QChar::isLowSurrogate(*next);
}

// The text of a JSON string token (quotes included), read as the mended text reads it.
QString keyText(const QString& token) {
  try {
    const Json key = Json::parse(mendSurrogateEscapes(token).toStdString());
    return key.is_string() ? toQString(key) : QString();
  } catch (const Json::exception&) {
    // The scan does not check that its text is valid JSON, so a token the parser refuses yields an
    // empty name instead of an error.
    return QString();
  }
}

// One pass over the text, tracking only what it takes to know which top-level entry a string belongs
// to: the nesting depth, whether a string is open, and whether the next string of the top-level object
// is a key.
QStringList keysWithUnpairedSurrogates(const QString& text) {
  QStringList keys;
  QSet<QString> seen;
  int depth = 0;
  bool expectKey = false;
  bool inString = false;
  bool isKey = false;
  qsizetype stringStart = 0;
  bool damaged = false;
  QString key;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (inString) {
      if (c == u'"') {
        inString = false;
        // The slice runs from the opening to the closing quote, as keyText parses a whole token.
        // Values leave key alone, so it still names the entry they belong to.
        if (isKey) key = keyText(text.mid(stringStart, i + 1 - stringStart));
        if (damaged && depth >= 1 && !seen.contains(key)) {
          seen.insert(key);
          keys.append(key);
        }
      } else if (c == u'\\') {
        const std::optional<char16_t> unit = escapeAt(text, i);
        if (!unit) {
          // Stepping over the escaped character keeps \" from closing the string.
          ++i;
        } else if (unpairedSurrogateEscape(text, i, *unit)) {
          damaged = true;
          i += 5;
        } else {
          // The loop adds one more step, so 11 passes a whole pair of twelve characters and 5 a
          // single escape of six.
          i += QChar::isHighSurrogate(*unit) ? 11 : 5;
        }
      }
      continue;
    }
    if (c == u'"') {
      inString = true;
      damaged = false;
      // Only strings at depth 1 can be top-level keys, and there the last comma or colon tells a
      // key from a value.
      isKey = depth == 1 && expectKey;
      stringStart = i;
    } else if (c == u'{' || c == u'[') {
      ++depth;
      // A nested bracket clears the flag, and the comma after the nested value sets it again once
      // depth is back at 1.
      expectKey = depth == 1 && c == u'{';
    } else if (c == u'}' || c == u']') {
      --depth;
    } else if (depth == 1 && (c == u',' || c == u':')) {
      expectKey = c == u',';
    }
  }
  return keys;
}

}  // namespace

MendedJsonObject mendUnpairedSurrogates(const QString& objectText) {
  // Both calls read the original text, since the mended one has no unpaired escapes left to find.
  return {mendSurrogateEscapes(objectText), keysWithUnpairedSurrogates(objectText)};
}

bool jsonNestedDeeperThan(QByteArrayView text, int limit) {
  JsonNesting nesting(limit);
  nesting.read(text);
  return nesting.deeperThanLimit();
}

bool jsonNestedDeeperThan(QStringView text, int limit) {
  JsonNesting nesting(limit);
  nesting.read(text);
  return nesting.deeperThanLimit();
}

Json jsonString(const QString& text) { return Json(text.toStdString()); }

QString toQString(const Json& value) {
  // The value must hold a string: get_ref throws the library's own type error otherwise, not
  // FormatError, which is why stringOf checks first. The explicit size below keeps text after an
  // embedded null character.
  const auto& text = value.get_ref<const std::string&>();
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const Json& requireObjectValue(const Json& value) {
  if (!value.is_object()) {
    throw FormatError(QStringLiteral("Expected a JSON object."));
  }
  return value;
}

QString requireString(const Json& object, std::string_view key) {
  return stringOf(require(object, key), key);
}

bool requireBool(const Json& object, std::string_view key) { return boolOf(require(object, key), key); }

qint64 requireInt(const Json& object, std::string_view key) { return intOf(require(object, key), key); }

double requireDouble(const Json& object, std::string_view key) { return doubleOf(require(object, key), key); }

const Json& requireObject(const Json& object, std::string_view key) {
  const Json& value = require(object, key);
  if (!value.is_object()) {
    throwWrongType(key, "an object");
  }
  return value;
}

const Json& requireArray(const Json& object, std::string_view key) {
  const Json& value = require(object, key);
  if (!value.is_array()) {
    throwWrongType(key, "a list");
  }
  return value;
}

Time requireTime(const Json& object, std::string_view key) { return timeOf(require(object, key), key); }

// A missing or null value gives nothing, but one of the wrong type still throws, here and in the
// other optional functions.
std::optional<QString> optionalString(const Json& object, std::string_view key) {
  const Json* value = find(object, key);
  return value ? std::optional(stringOf(*value, key)) : std::nullopt;
}

std::optional<bool> optionalBool(const Json& object, std::string_view key) {
  const Json* value = find(object, key);
  return value ? std::optional(boolOf(*value, key)) : std::nullopt;
}

std::optional<qint64> optionalInt(const Json& object, std::string_view key) {
  const Json* value = find(object, key);
  return value ? std::optional(intOf(*value, key)) : std::nullopt;
}

std::optional<double> optionalDouble(const Json& object, std::string_view key) {
  const Json* value = find(object, key);
  return value ? std::optional(doubleOf(*value, key)) : std::nullopt;
}

std::optional<Time> optionalTime(const Json& object, std::string_view key) {
  const Json* value = find(object, key);
  return value ? std::optional(timeOf(*value, key)) : std::nullopt;
}

Json parseJson(QByteArrayView text, JsonLimits limits) {
  // The caller chooses only the number of keys; the nesting bound is kMaxJsonDepth for each parse
  // that comes this way.
  JsonBuilder builder({limits.maxKeys, kMaxJsonDepth});
  Json::sax_parse(text.begin(), text.end(), &builder);
  return builder.take();
}

Json parseJson(const QByteArray& text, JsonLimits limits) { return parseJson(QByteArrayView(text), limits); }

Json parseJson(const QString& text, JsonLimits limits) {
  // The temporary UTF-8 bytes live until the call has returned, so the view stays valid throughout
  // the parse.
  return parseJson(QByteArrayView(text.toUtf8()), limits);
}

Json parseJsonTolerant(QByteArrayView text, JsonLimits limits) {
  // Decoding turns invalid UTF-8 into U+FFFD, so stray bytes inside a string do not make the parse
  // fail.
  return parseJsonTolerant(QString::fromUtf8(text.data(), text.size()), limits);
}

Json parseJsonTolerant(const QByteArray& text, JsonLimits limits) {
  return parseJsonTolerant(QByteArrayView(text), limits);
}

Json parseJsonTolerant(const QString& text, JsonLimits limits) {
  const QByteArray utf8 = mendSurrogateEscapes(text).toUtf8();
  return parseJson(QByteArrayView(utf8), limits);
}

QString dumpJson(const Json& value) { return QString::fromUtf8(dumpJsonUtf8(value)); }

QByteArray dumpJsonUtf8(const Json& value) {
  // The -1 keeps the output on one line and false leaves non-ASCII characters unescaped. With the
  // replace handler, invalid UTF-8 in a string becomes U+FFFD, where the default handler would
  // throw.
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace foundation
