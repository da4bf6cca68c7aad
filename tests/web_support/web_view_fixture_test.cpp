/*
 * Checks the web-view fixture that other tests load pages into: values must come back from a page
 * as JSON, and script errors as exceptions. Scripts given to evaluate() run apart from the page's
 * own, and the tests replace the JSON functions on either side to show that later results stay
 * correct. Each test builds its own fixture and loads a page before it evaluates anything.
 */
#include "web_view_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(WebViewFixtureTest, LoadsAPageAndReadsAValueBackAsJson) {
  test::WebViewFixture fixture;
  fixture.loadHtml(
      QStringLiteral("<html><head><title>Fixture page</title></head>"
                     "<body><div id=\"item\" data-count=\"3\">Caf\u00e9</div></body></html>"));

  // The attribute is the text "3", so Number() is what makes count a number. JSON has no
  // undefined, so the missing key does not appear in the result.
  const QString text = fixture.evaluateJsonText(QStringLiteral(
      "const item = document.getElementById('item');"
      "return { title: document.title, count: Number(item.dataset.count), text: item.textContent,"
      "         ratio: 2.5, url: location.href, missing: undefined };"));

  EXPECT_EQ(text.toStdString(),
            R"({"title":"Fixture page","count":3,"text":"Café","ratio":2.5,"url":"https://fixture.test/"})");
}

TEST(WebViewFixtureTest, APageThatPatchesTheMainWorldCannotChangeAnIsolatedResult) {
  test::WebViewFixture fixture;
  fixture.loadHtml(
      QStringLiteral("<html><body><script>"
                     "JSON.stringify = function () { return '\"forged\"'; };"
                     "Object.prototype.toJSON = function () { return 'forged'; };"
                     "Array.prototype.toJSON = function () { return 'forged'; };"
                     "</script></body></html>"));

  // The patch is in force where the page's own scripts run.
  EXPECT_EQ(fixture.runInMainWorld(QStringLiteral("JSON.stringify({a: 1})")).toString(), "\"forged\"");

  EXPECT_EQ(fixture.evaluateJsonText(QStringLiteral("return {a: 1, list: [true, null]};")).toStdString(),
            R"({"a":1,"list":[true,null]})");
}

TEST(WebViewFixtureTest, AnEarlierIsolatedScriptCannotReplaceTheJsonWriter) {
  test::WebViewFixture fixture;
  fixture.loadHtml(QStringLiteral("<html><body></body></html>"));

  // This replaces the function in the world where evaluate() runs its scripts, and the next call
  // must still return the real value.
  fixture.evaluate(QStringLiteral("JSON.stringify = () => '\"forged\"'; return null;"));

  EXPECT_EQ(fixture.evaluate(QStringLiteral("return {b: [1, 2]};")),
            nlohmann::ordered_json::parse(R"({"b":[1,2]})"));
}

TEST(WebViewFixtureTest, AScriptThatThrowsFailsWithItsMessage) {
  test::WebViewFixture fixture;
  fixture.loadHtml(QStringLiteral("<html><body></body></html>"));

  // Caught by hand because the message matters as well as the exception.
  try {
    fixture.evaluate(QStringLiteral("throw new Error('no such element');"));
    FAIL() << "expected a failure";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("no such element"), std::string::npos) << error.what();
  }
}

}  // namespace
