#include "varnel/devtools/js_result.h"
#include "foundation/json.h"
#include "varnel/browser/script_value_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using foundation::Json;
using varnel::devtools::decodeJsResult;
using varnel::devtools::isJsError;

std::optional<QString> text(const char* value) { return QString::fromUtf8(value); }

TEST(JsResultTest, DecodesThroughUpToFourLayersOfStringEncoding) {
  const struct {
    std::optional<QString> answer;
    Json expected;
  } cases[] = {
      {std::nullopt, nullptr},
      {text(""), nullptr},
      {text("   "), nullptr},
      {text("  null \n"), nullptr},
      {text("\"null\""), nullptr},
      {text(R"J({"a":1,"b":[true]})J"), Json::parse(R"J({"a":1,"b":[true]})J")},
      {text("[1,2]"), Json::parse("[1,2]")},
      {text("42"), 42},
      {text("true"), true},
      // An array encoded twice comes back as the array.
      {text(R"J("[1,\"x\"]")J"), Json::parse(R"J([1,"x"])J")},
      {text("plain words"), "plain words"},
      {text("\"word\""), "word"},
      // The third pass meets a JSON null.
      {text(R"J("\"null\"")J"), nullptr},
      // Page text with a lone surrogate is mended, not refused.
      {text(R"J("a\ud800b")J"),
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeJsResult(c.answer), c.expected) << (c.answer ? c.answer->toStdString() : "(nothing)");
  }
}

TEST(JsResultTest, FiveLayersComeBackAfterFourPassesStillEncodedOnce) {
  QString layered = QStringLiteral("x");
  for (int layer = 0; layer < 5; ++layer) layered = foundation::dumpJson(foundation::jsonString(layered));
  EXPECT_EQ(decodeJsResult(layered), "\"x\"");
}

TEST(JsResultTest, FailureReportsStartWithErrorAfterLeadingBlanks) {
  const struct {
    std::optional<QString> answer;
    bool failure;
  } cases[] = {
      {std::nullopt, false},      {text("Error: boom"), true},  {text("  \n Error: x"), true},
      {text("Error:boom"), true}, {text("error: boom"), false}, {text("An Error: boom"), false},
      {text(""), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isJsError(c.answer), c.failure) << (c.answer ? c.answer->toStdString() : "(nothing)");
  }
}

TEST(JsResultTest, ScriptValuesReadAsTheirUsualTextNotAsJson) {
  const struct {
    Json value;
    const char* text;
  } cases[] = {
      {nullptr, "null"},
      {"<b>as is</b>", "<b>as is</b>"},
      {42, "42"},
      {-7, "-7"},
      {2.5, "2.5"},
      {2.0, "2.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {123456789012345680000.0, "123456789012345680000.0"},
      {1e-7, "1e-7"},
      {0.000001, "0.000001"},
      {true, "true"},
      {Json::parse(R"J({"a":1,"b":"x","c":[null,false]})J"), "{a: 1, b: x, c: [null, false]}"},
      {Json::array(), "[]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(varnel::browser::scriptValueText(c.value), QString::fromUtf8(c.text)) << c.value.dump();
  }
}

}  // namespace
