/*
 * Pins down the value type that channel messages carry and its conversion to and from JSON. The
 * first tests build values in place and check typed access, map order and the independence of
 * copies; the rest pass values through fromJson and toJson and compare the result. The JSON type
 * is nlohmann's ordered_json, which keeps object keys in insertion order, so comparing dumped text
 * also catches a lost key order.
 */
#include "engine/encodable_value.h"
#include "engine/encodable_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using Json = nlohmann::ordered_json;

TEST(EncodableValueTest, EachAccessorAnswersOnlyForItsOwnKind) {
  const EncodableValue flag = true;
  const EncodableValue integer = 7;
  const EncodableValue fraction = 7.0;
  const EncodableValue text = "7";

  EXPECT_EQ(flag.toBool(), true);
  EXPECT_FALSE(integer.toBool().has_value());
  EXPECT_EQ(integer.toInt(), 7);
  EXPECT_FALSE(fraction.toInt().has_value());
  EXPECT_FALSE(integer.toDouble().has_value());
  EXPECT_EQ(integer.toNumber(), 7.0);
  EXPECT_EQ(fraction.toNumber(), 7.0);
  EXPECT_FALSE(text.toNumber().has_value());
  EXPECT_EQ(*text.asString(), "7");
  EXPECT_EQ(flag.asString(), nullptr);
  EXPECT_TRUE(EncodableValue().isNull());
  EXPECT_TRUE(EncodableValue(nullptr).isNull());
  // Equality looks at the kind too, so 7 and 7.0 differ.
  EXPECT_NE(integer, fraction);
}

TEST(EncodableValueTest, MapKeepsInsertionOrderAndRewritesInPlace) {
  EncodableMap map{{"b", 1}, {"a", 2}};
  map.insert("c", 3);
  // Inserting an existing key replaces its value where it stands: b becomes 10 yet stays ahead of
  // a, and no fourth entry appears.
  map.insert("b", 10);

  std::vector<QString> keys;
  for (const auto& [key, value] : map) {
    keys.push_back(*key.asString());
  }
  EXPECT_EQ(keys, (std::vector<QString>{"b", "a", "c"}));
  EXPECT_EQ(*map.find(QStringLiteral("b")), EncodableValue(10));
  EXPECT_EQ(map.find(QStringLiteral("missing")), nullptr);

  const EncodableValue value = map;
  EXPECT_EQ(*value.lookup("a"), EncodableValue(2));
  // On a value that is not a map, lookup gives a null pointer instead of throwing.
  EXPECT_EQ(EncodableValue(5).lookup("a"), nullptr);
}

TEST(EncodableValueTest, CopiesShareNothingMutable) {
  QByteArray bytes("abc");
  EncodableValue original = EncodableMap{{"list", EncodableList{1, 2}}, {"bytes", bytes}, {"text", "x"}};
  EncodableValue copy = original;

  EncodableMap changed = *copy.asMap();
  changed.insert("list", EncodableList{9});
  changed.insert("added", true);
  copy = changed;
  // QByteArray shares its buffer until someone writes to it. This write detaches the local array,
  // so the bytes held by original must still read abc.
  bytes[0] = 'z';

  EXPECT_EQ(*original.lookup("list"), EncodableValue(EncodableList{1, 2}));
  EXPECT_EQ(original.lookup("added"), nullptr);
  EXPECT_EQ(*original.lookup("bytes")->asBytes(), QByteArray("abc"));
  EXPECT_EQ(copy.lookup("list")->asList()->size(), 1u);
}

struct JsonCase {
  const char* json;
  EncodableValue::Type type;
};

class JsonRoundTripTest : public ::testing::TestWithParam<JsonCase> {};

// Each JSON text reads as the expected kind and writes back exactly as it was.
TEST_P(JsonRoundTripTest, ReadsTheKindAndWritesTheSameText) {
  const Json json = Json::parse(GetParam().json);
  const EncodableValue value = engine::fromJson(json);
  EXPECT_EQ(value.type(), GetParam().type);
  // The comparison is with the parsed document dumped again, not with the literal, so an escape
  // such as the one in the string case may be spelled differently in the output.
  EXPECT_EQ(engine::toJson(value).dump(), json.dump());
}

// 1 and 1.0 must stay different kinds, and the smallest signed 64-bit integer must still be an
// Int.
INSTANTIATE_TEST_SUITE_P(Table, JsonRoundTripTest,
                         ::testing::Values(JsonCase{"null", EncodableValue::Type::Null},
                                           JsonCase{"true", EncodableValue::Type::Bool},
                                           JsonCase{"1", EncodableValue::Type::Int},
                                           JsonCase{"1.0", EncodableValue::Type::Double},
                                           JsonCase{"-9223372036854775808", EncodableValue::Type::Int},
                                           JsonCase{"0.5", EncodableValue::Type::Double},
                                           JsonCase{"\"h\\u00e9\"", EncodableValue::Type::String},
                                           JsonCase{"[1,1.5,\"a\",[null]]", EncodableValue::Type::List},
                                           JsonCase{"{\"z\":1,\"a\":{\"y\":2.0,\"b\":[true]},\"m\":null}",
                                                    EncodableValue::Type::Map}));

TEST(EncodableJsonTest, NestedMapsKeepTheirKeyOrder) {
  const EncodableValue value = engine::fromJson(Json::parse(R"({"z":{"c":1,"a":2},"b":3})"));
  std::vector<QString> inner;
  for (const auto& [key, item] : *value.lookup("z")->asMap()) {
    inner.push_back(*key.asString());
  }
  EXPECT_EQ(inner, (std::vector<QString>{"c", "a"}));
  EXPECT_EQ(engine::toJson(value).dump(), R"({"z":{"c":1,"a":2},"b":3})");
}

TEST(EncodableJsonTest, BytesBecomeAListOfByteValues) {
  // The length is given because the data starts with a zero byte; without it the array would end
  // there and be empty.
  const EncodableValue bytes = QByteArray("\x00\x7f\xff", 3);
  // Bytes are written unsigned, so 0xff becomes 255 and not -1.
  EXPECT_EQ(engine::toJson(bytes).dump(), "[0,127,255]");

  const Json binary = Json::binary({1, 2, 250});
  EXPECT_EQ(*engine::fromJson(binary).asBytes(), QByteArray("\x01\x02\xfa", 3));
}

TEST(EncodableJsonTest, ValuesJsonCannotHoldAreHandled) {
  EXPECT_TRUE(engine::toJson(std::nan("")).is_null());
  EXPECT_TRUE(engine::toJson(std::numeric_limits<double>::infinity()).is_null());
  const EncodableValue numberKey = EncodableMap{{1, "one"}};
  // JSON object keys are strings, so a map keyed by the integer 1 is refused rather than written
  // with the key "1".
  EXPECT_THROW(engine::toJson(numberKey), std::invalid_argument);

  // This is the largest unsigned 64-bit number, too big for a signed one, so it is read as a
  // double and loses exactness.
  const EncodableValue huge = engine::fromJson(Json::parse("18446744073709551615"));
  ASSERT_TRUE(huge.isDouble());
  EXPECT_DOUBLE_EQ(*huge.toDouble(), 18446744073709551615.0);

  // The literal is in two pieces because a hex escape swallows every hex digit after it, and b is
  // one. The lone 0xff byte is not valid UTF-8 and must turn into U+FFFD while its neighbours
  // survive.
  const EncodableValue broken =
      engine::fromJson(Json(std::string("a\xff"
                                        "b")));
  EXPECT_EQ(*broken.asString(), QStringLiteral("a\uFFFDb"));
}
