/*
 * Pins down how JSON is read and written: typed readers over parsed values, a strict and a
 * tolerant parser, and limits on nesting and on keys per object. Refusals surface as one error
 * type, whose sentence some tests compare word for word. The strict parser is also compared with
 * the JSON library's own reading, and a separate depth counter is tried on text that need not be
 * valid JSON. Small builders generate the deep and wide inputs.
 */
#include "foundation/json.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json_nesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using foundation::Json;

namespace {

// Returns the sentence of the refusal, or a marker that matches no expected sentence, so a read
// that wrongly succeeds shows up in the comparison. Other exception types pass through and fail
// the test.
QString formatErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const foundation::FormatError& error) {
    return error.message();
  }
  return QStringLiteral("(no error)");
}

TEST(Json, StrictReadersNameTheKeyInTheirSentence) {
  const Json tab = Json::parse(R"({"tabId": 7, "title": null, "isPinned": "true", "count": 2.0})");
  EXPECT_EQ(formatErrorOf([&] { foundation::requireString(tab, "tabId"); }),
            QStringLiteral("The value of \"tabId\" must be text."));
  EXPECT_EQ(formatErrorOf([&] { foundation::requireString(tab, "url"); }),
            QStringLiteral("The value of \"url\" is missing."));
  // A null counts as missing for a required key, while a value of another type gets a sentence of
  // its own.
  EXPECT_EQ(formatErrorOf([&] { foundation::requireString(tab, "title"); }),
            QStringLiteral("The value of \"title\" is missing."));
  EXPECT_EQ(formatErrorOf([&] { foundation::requireBool(tab, "isPinned"); }),
            QStringLiteral("The value of \"isPinned\" must be true or false."));
  EXPECT_EQ(formatErrorOf([&] { foundation::requireString(Json::array(), "tabId"); }),
            QStringLiteral("Expected a JSON object."));
}

TEST(Json, OptionalReadersTreatAbsentAndNullAlikeButRefuseWrongTypes) {
  const Json object = Json::parse(R"({"groupId": null, "title": "Ünï 😀", "isPinned": "true"})");
  EXPECT_EQ(foundation::optionalString(object, "groupId"), std::nullopt);
  EXPECT_EQ(foundation::optionalString(object, "folderId"), std::nullopt);
  EXPECT_EQ(foundation::optionalString(object, "title"), QStringLiteral("Ünï 😀"));
  // The text "true" is not converted to a bool: optional covers absence, not a wrong type.
  EXPECT_THROW(foundation::optionalBool(object, "isPinned"), foundation::FormatError);
}

TEST(Json, IntegersAndFractionsStayApart) {
  // The value of "big" is 2^53 + 1, which a double cannot hold, so it survives only if it never
  // passes through one. The value of "huge" is 2^64 - 1 and does not fit a signed 64-bit integer.
  const Json object =
      Json::parse(R"({"int": 3, "big": 9007199254740993, "float": 2.0, "huge": 18446744073709551615,
                                      "neg": -4})");
  EXPECT_EQ(foundation::requireInt(object, "int"), 3);
  EXPECT_EQ(foundation::requireInt(object, "big"), 9007199254740993LL);
  EXPECT_EQ(foundation::requireInt(object, "neg"), -4);
  // Refused although 2.0 is a whole number: the way it is written decides. The other direction is
  // open, as requireDouble accepts the integer 3.
  EXPECT_THROW(foundation::requireInt(object, "float"), foundation::FormatError);
  EXPECT_THROW(foundation::requireInt(object, "huge"), foundation::FormatError);
  EXPECT_DOUBLE_EQ(foundation::requireDouble(object, "int"), 3.0);
  EXPECT_DOUBLE_EQ(foundation::requireDouble(object, "float"), 2.0);
  // Writing keeps the kinds: an integer never gains a fraction, a double keeps its point.
  Json written = Json::object();
  written["scale"] = 1.0;
  written["accent"] = 0xFF5748FFLL;
  EXPECT_EQ(foundation::dumpJson(written), QStringLiteral(R"({"scale":1.0,"accent":4283910399})"));
}

TEST(Json, TimesMustParse) {
  // The stored times carry no zone, so the test fixes the clock's zone to UTC instead of relying
  // on the machine's.
  foundation::FakeClock clock(foundation::Time::fromMicrosecondsSinceEpoch(0),
                              QTimeZone(QByteArrayLiteral("UTC")));
  foundation::ClockOverride override(clock);
  const Json object = Json::parse(R"({"createdAt": "2024-05-01T13:45:10.123456", "bad": "soon", "n": 5})");
  EXPECT_EQ(foundation::requireTime(object, "createdAt").toIso8601(),
            QStringLiteral("2024-05-01T13:45:10.123456"));
  EXPECT_THROW(foundation::requireTime(object, "bad"), foundation::FormatError);
  EXPECT_THROW(foundation::requireTime(object, "n"), foundation::FormatError);
  EXPECT_EQ(foundation::optionalTime(object, "readAt"), std::nullopt);
}

TEST(Json, KeepsKeyOrderAndMeasuresUtf16) {
  Json object = Json::object();
  object["tabId"] = foundation::jsonString(QStringLiteral("b"));
  object["url"] = foundation::jsonString(QStringLiteral("a"));
  EXPECT_EQ(foundation::dumpJson(object), QStringLiteral(R"({"tabId":"b","url":"a"})"));
  // The emoji lies outside the Basic Multilingual Plane and takes two UTF-16 units: 1 + 2 + 1 = 4.
  EXPECT_EQ(foundation::utf16Length(QStringLiteral("a😀é")), 4);
}

TEST(Json, TolerantParsingMendsBrokenTextFromPages) {
  // Each row is mended by the tolerant parser. Rows are also expected to fail the strict one
  // unless marked false, which is the case for those that are valid JSON already.
  struct Case {
    QByteArray input;
    QString expected;
    bool strictRefuses = true;
  };
  // An unpaired surrogate becomes U+FFFD, and with two high halves in a row only the second joins
  // the low half. An even run of backslashes before "ud800" leaves plain text; an odd run makes it
  // an escape. Invalid bytes are replaced one by one, so the three bytes of an encoded surrogate
  // give three marks. The literal with \xff is split because the "b" after it would be read as
  // another hex digit.
  const Case cases[] = {
      {R"(["\ud800"])", QStringLiteral("\uFFFD")},
      {R"(["a\udc00b"])", QStringLiteral("a\uFFFDb")},
      {R"(["\ud83d\ude00"])", QStringLiteral("😀"), false},
      {R"(["\ud83d\ud83d\ude00"])", QStringLiteral("\uFFFD😀")},
      {R"(["\\ud800"])", QStringLiteral("\\ud800"), false},
      {R"(["\\\ud800"])", QStringLiteral("\\\uFFFD")},
      {QByteArray("[\"a\xff"
                  "b\"]"),
       QStringLiteral("a\uFFFDb")},
      {QByteArray("[\"\xed\xa0\x80\"]"), QStringLiteral("\uFFFD\uFFFD\uFFFD")},
  };
  for (const auto& c : cases) {
    const Json parsed = foundation::parseJsonTolerant(QByteArrayView(c.input));
    EXPECT_EQ(foundation::toQString(parsed.at(0)), c.expected) << c.input.toStdString();
    if (c.strictRefuses) {
      EXPECT_THROW(foundation::parseJson(QByteArrayView(c.input)), foundation::FormatError)
          << c.input.toStdString();
    }
  }
  // A QString from the page may carry an unpaired surrogate itself.
  const QString raw = QStringLiteral("[\"x") + QChar(0xD800) + QStringLiteral("\"]");
  EXPECT_EQ(foundation::toQString(foundation::parseJsonTolerant(raw).at(0)), QStringLiteral("x\uFFFD"));
  // Tolerance covers broken characters only; text that stops in the middle of an object is still
  // refused.
  EXPECT_THROW(foundation::parseJsonTolerant(QStringLiteral("{\"a\":")), foundation::FormatError);
}

TEST(Json, StrictParsingRefusesDamagedStoredText) {
  EXPECT_EQ(foundation::parseJson(QByteArray(R"({"a":[1,2.5,"x"]})")).dump(), R"({"a":[1,2.5,"x"]})");
  EXPECT_THROW(foundation::parseJson(QByteArray(R"({"a":[1,)")), foundation::FormatError);
  EXPECT_THROW(foundation::parseJson(QStringLiteral("")), foundation::FormatError);
  EXPECT_THROW(foundation::parseJson(QByteArray("{} trailing")), foundation::FormatError);
}

// For a depth of 3 this gives "[[[]]]", twice as many bytes as levels.
QByteArray nested(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

TEST(Json, NestingDepthIsCountedOutsideStringsOnly) {
  struct Case {
    QByteArray text;
    bool deeperThanTwo;
  };
  // The limit is two, so the third bracket open at once decides, even if the text then breaks off.
  // Siblings do not add up, brackets within strings do not count, and an escaped quote does not
  // end a string.
  const Case cases[] = {
      {"[[]]", false},
      {"[[[]]]", true},
      {R"({"a":{"b":{}}})", true},
      {R"([["[[[[", "\"[[["]])", false},
      {"[][][][][]", false},
      {"]]]][[", false},
      {"[[[ unterminated", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(foundation::jsonNestedDeeperThan(QByteArrayView(c.text), 2), c.deeperThanTwo);
    EXPECT_EQ(foundation::jsonNestedDeeperThan(QStringView(QString::fromUtf8(c.text)), 2), c.deeperThanTwo);
  }
}

// Text that arrives in parts is read part by part: wherever it is cut (inside a string, between a
// backslash and the quote it escapes), the parts give the answer the whole text gives.
TEST(Json, NestingReadInPartsMatchesTheWholeText) {
  const QString cases[] = {
      QStringLiteral(R"([["[[[", "\"[[["]])"),
      QStringLiteral(R"([{"a":"\\"},[[]]])"),
      QStringLiteral(R"(["\\\"]]]", [[[]]]])"),
      QStringLiteral("[[[ unterminated"),
  };
  for (const QString& text : cases) {
    const bool whole = foundation::jsonNestedDeeperThan(QStringView(text), 2);
    // Both ends are included, so an empty first part and an empty second part are tried as well.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
      SCOPED_TRACE(text.left(cut).toStdString() + " | " + text.mid(cut).toStdString());
      // One counter takes both parts, so it must carry its depth, whether it is inside a string,
      // and a pending backslash from one read to the next.
      foundation::JsonNesting nesting(2);
      nesting.read(QStringView(text).left(cut));
      nesting.read(QStringView(text).mid(cut));
      EXPECT_EQ(nesting.deeperThanLimit(), whole);
    }
  }
}

TEST(Json, ParsersRefuseValuesNestedBeyondTheLimit) {
  // The text is nothing but brackets, so a full round trip at the limit gives two characters per
  // level.
  EXPECT_EQ(foundation::parseJson(nested(foundation::kMaxJsonDepth)).dump().size(),
            std::size_t(2 * foundation::kMaxJsonDepth));
  EXPECT_THROW(foundation::parseJson(nested(foundation::kMaxJsonDepth + 1)), foundation::FormatError);
  // Deep enough that writing it back would overflow the stack.
  EXPECT_THROW(foundation::parseJsonTolerant(QString::fromLatin1(nested(100000))), foundation::FormatError);
}

// The parser builds objects itself (the library's builder is quadratic in an object's keys): what it
// builds must be what the library builds, repeated keys included, below and above the size at which
// objects start hashing their keys.
TEST(Json, ParsedValuesMatchTheLibrarysOwnReading) {
  // Forty entries over 25 names: k0 to k14 occur twice. The line after the loop gives k3 a third
  // value, an object, so its number has to be replaced by a value of another kind.
  QByteArray wide = "{";
  for (int i = 0; i < 40; ++i)
    wide += QByteArray("\"k") + QByteArray::number(i % 25) + "\":" + QByteArray::number(i) + ",";
  wide += R"("k3":{"z":1,"a":[true,null,-2,1.5e3,18446744073709551615,"\u00e9"]}})";
  const QByteArray cases[] = {
      R"({"b":1,"a":2,"b":3})",
      R"([{"x":{"y":{}}},[],[[]],"",0,-0,0.0,1E400])",
      R"({"":1,"":{"":[]}})",
      R"("text")",
      "17",
      wide,
  };
  for (const QByteArray& text : cases) {
    SCOPED_TRACE(text.toStdString());
    Json expected;
    // The library decides what is expected. It throws for 1E400, which overflows a double, so for
    // that row the parser must refuse as well.
    try {
      expected = Json::parse(text.constBegin(), text.constEnd());
    } catch (const nlohmann::json::exception&) {
      EXPECT_THROW(foundation::parseJson(text), foundation::FormatError);
      continue;
    }
    const Json parsed = foundation::parseJson(text);
    // Compared as text too, because 1 and 1.0 are equal as values but are written differently.
    EXPECT_EQ(parsed.dump(), expected.dump());
    EXPECT_EQ(parsed, expected);
  }
}

// Builds count numbered keys plus one closing member, so the object is read as count + 1 keys. A
// tail replaces that last member and is given without the closing brace.
QByteArray objectOfKeys(int count, const QByteArray& tail = {}) {
  QByteArray text = "{";
  for (int i = 0; i < count; ++i)
    text += "\"key" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
  text += tail.isEmpty() ? QByteArray("\"last\":0}") : tail + "}";
  return text;
}

TEST(Json, ALargeObjectKeepsItsOrderAndItsLastValueOfARepeatedKey) {
  const Json parsed = foundation::parseJson(objectOfKeys(50000, R"("key7":"again")"));
  // The tail repeats key7, so 50001 members are read but 50000 remain: the key keeps its first
  // place, index 7, and takes its last value.
  ASSERT_EQ(parsed.size(), 50000u);
  std::vector<std::string> keys;
  for (const auto& item : parsed.items()) keys.push_back(item.key());
  EXPECT_EQ(keys.front(), "key0");
  EXPECT_EQ(keys.at(7), "key7");
  EXPECT_EQ(keys.back(), "key49999");
  EXPECT_EQ(parsed["key7"], "again");
}

TEST(Json, KeysPerObjectAreBoundedWhereTheCallerAsks) {
  const foundation::JsonLimits limits = foundation::kMessageLimits;
  const std::size_t bound = limits.maxKeys;
  // With a bound of 1000, 999 numbered keys and the closing one just fit; the next line reads 1001
  // and is refused.
  EXPECT_EQ(foundation::parseJson(objectOfKeys(int(bound) - 1), limits).size(), bound);
  EXPECT_EQ(formatErrorOf([&] { foundation::parseJson(objectOfKeys(int(bound)), limits); }),
            QStringLiteral("The data holds an object of more than 1000 keys."));
  // The bound is per object, and a repeated key counts each time it is read.
  const QByteArray half = objectOfKeys(int(bound) / 2);
  // Each half has 501 keys. Together they exceed the bound, but neither object does so alone.
  EXPECT_EQ(foundation::parseJson("[" + half + "," + half + "]", limits).size(), 2u);
  QByteArray repeated = "{";
  // Runs 1001 times, so the object goes over the bound although it has only two different keys.
  for (std::size_t i = 0; i <= bound; ++i) repeated += R"("same":1,)";
  repeated += R"("other":2})";
  EXPECT_THROW(foundation::parseJsonTolerant(repeated, limits), foundation::FormatError);
  // Without limits a page's 100,000 keys are read whole.
  EXPECT_EQ(foundation::parseJsonTolerant(objectOfKeys(99999)).size(), 100000u);
}

TEST(Json, DumpingReplacesInvalidUtf8InsteadOfThrowing) {
  // Built directly from bytes, since the strict parser refuses such text and the tolerant one
  // would mend it before it could be written.
  Json value =
      Json::array({std::string("a\xff"
                               "b")});
  EXPECT_EQ(foundation::dumpJson(value), QStringLiteral("[\"a\uFFFDb\"]"));
}

}  // namespace
