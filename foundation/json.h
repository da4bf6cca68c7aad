#pragma once

#include "foundation/time.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

namespace foundation {

using Json = nlohmann::ordered_json;

// Text in and out of JSON: JSON strings are UTF-8, QString is UTF-16.
Json jsonString(const QString& text);
QString toQString(const Json& value);

// Strict readers of one key of an object. A missing key, null or a value of another JSON type raises
// FormatError naming the key. Integers and fractions stay apart: 2.0 is not an integer, while a
// double reader takes any number.
QString requireString(const Json& object, std::string_view key);
bool requireBool(const Json& object, std::string_view key);
qint64 requireInt(const Json& object, std::string_view key);
double requireDouble(const Json& object, std::string_view key);
const Json& requireObject(const Json& object, std::string_view key);
const Json& requireArray(const Json& object, std::string_view key);
// Text that must parse as an ISO-8601 time.
Time requireTime(const Json& object, std::string_view key);

// Optional readers: a missing key or null gives nothing; a value of another JSON type still raises.
std::optional<QString> optionalString(const Json& object, std::string_view key);
std::optional<bool> optionalBool(const Json& object, std::string_view key);
std::optional<qint64> optionalInt(const Json& object, std::string_view key);
std::optional<double> optionalDouble(const Json& object, std::string_view key);
std::optional<Time> optionalTime(const Json& object, std::string_view key);

// Raises FormatError unless the value is an object: the first check of every record reader.
const Json& requireObjectValue(const Json& value);

// Limits are counted in UTF-16 code units, as the user sees characters in text fields.
inline qsizetype utf16Length(const QString& text) { return text.size(); }

// Values nested deeper than this are refused by every parser below: writing or comparing such a
// value recurses once per level, so a page or a damaged file could otherwise overflow the stack.
inline constexpr int kMaxJsonDepth = 64;

// Whether the JSON text opens more than `limit` arrays or objects inside one another. Brackets inside
// strings do not count; the text need not be valid JSON. Runs in one pass without recursion.
bool jsonNestedDeeperThan(QByteArrayView text, int limit = kMaxJsonDepth);
bool jsonNestedDeeperThan(QStringView text, int limit = kMaxJsonDepth);

// What a parser accepts beyond valid JSON nested at most kMaxJsonDepth deep.
struct JsonLimits {
  // Objects with more keys are refused.
  std::size_t maxKeys = std::numeric_limits<std::size_t>::max();
};

// The bound on keys per object for text from outside whose readers look up a few known keys in each
// object (page messages, stream events, server answers): a page or a server cannot hand over a map
// that costs more to keep and walk than the values read from it.
inline constexpr JsonLimits kMessageLimits{1000};

// Strict parsing of stored or received JSON text, in time linear in its length; malformed or too
// deeply nested text, or an object over the limits, raises FormatError.
Json parseJson(QByteArrayView text, JsonLimits limits = {});
Json parseJson(const QByteArray& text, JsonLimits limits = {});
Json parseJson(const QString& text, JsonLimits limits = {});
// Parsing of text a web page produced: invalid UTF-8 and lone surrogates (raw or as \u escapes)
// become U+FFFD instead of failing the whole value. Malformed JSON still raises FormatError.
Json parseJsonTolerant(QByteArrayView text, JsonLimits limits = {});
Json parseJsonTolerant(const QByteArray& text, JsonLimits limits = {});
Json parseJsonTolerant(const QString& text, JsonLimits limits = {});

// A stored JSON object whose strings hold "\u" escapes of unpaired surrogates, which the strict parser
// refuses: the text with each such escape mended to U+FFFD, and the top-level keys (as the mended text
// reads them, each once) whose entries held one, so that a reader can set those entries aside alone.
struct MendedJsonObject {
  QString text;
  QStringList damagedKeys;
};
MendedJsonObject mendUnpairedSurrogates(const QString& objectText);

// Compact JSON text ("{"a":1}"); invalid UTF-8 inside strings is written as U+FFFD.
QString dumpJson(const Json& value);
QByteArray dumpJsonUtf8(const Json& value);

}  // namespace foundation
