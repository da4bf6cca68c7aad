/*
 * Checks how AgentPage::decodeResult turns the text a web view hands back into JSON, peeling off
 * at most two layers of encoding and keeping text that will not parse.
 */
#include "varnel/agent/agent_page.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using varnel::agent::AgentPage;

TEST(AgentPageResultTest, DecodesTheWebViewsTextUpToTwoLayersDeep) {
  struct Row {
    std::optional<QString> text;
    Json value;
  };
  // The row with the 5 shows the limit: two layers come off and the value stays a string with its
  // quotes, not the number.
  const Row rows[] = {
      {std::nullopt, nullptr},
      {QStringLiteral(R"("{\"success\":true}")"), Json::parse(R"({"success":true})")},
      {QStringLiteral(R"({"success":false})"), Json::parse(R"({"success":false})")},
      {QStringLiteral("abc"), "abc"},
      {QStringLiteral(R"("abc")"), "abc"},
      {QStringLiteral(R"("\"\\\"5\\\"\"")"), "\"5\""},
      {QStringLiteral(R"("[1,")"), "[1,"},
      // A script that cut its text inside an emoji leaves half of it, which becomes U+FFFD.
      {QStringLiteral(R"("{\"text\":\"ok \\ud83d\"}")"), Json::parse("{\"text\":\"ok \xEF\xBF\xBD\"}")},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AgentPage::decodeResult(row.text), row.value) << row.text.value_or("<none>").toStdString();
  }
}

}  // namespace
