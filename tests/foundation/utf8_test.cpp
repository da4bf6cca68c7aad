/*
 * Table tests for two text helpers. One decodes bytes only when all of them are valid UTF-8; the
 * other cuts text to a number of UTF-16 units that includes the ellipsis.
 */
#include "foundation/utf8.h"
#include "foundation/display_text.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
  const char* name;
  QByteArray bytes;
  // No value means the bytes were refused; empty input is valid and gives an empty string instead.
  std::optional<QString> expected;
};

TEST(DecodeUtf8Strict, AcceptsWholeUtf8AndRefusesAnyMalformedSequence) {
  const Utf8Case cases[] = {
      {"empty", QByteArray(), QString()},
      {"ascii", QByteArray("plain"), QStringLiteral("plain")},
      {"two and four bytes", QByteArray("\xC3\xA9\xF0\x9F\x98\x80"),
       QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80")},
      {"stray continuation", QByteArray("a\x80"), std::nullopt},
      {"overlong", QByteArray("\xC0\xAF"), std::nullopt},
      {"surrogate", QByteArray("\xED\xA0\x80"), std::nullopt},
      {"cut at the end", QByteArray("ok\xE2\x82"), std::nullopt},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(foundation::decodeUtf8Strict(c.bytes), c.expected) << c.name;
  }
}

TEST(CutForDisplay, KeepsShortTextAndEndsLongTextWithAnEllipsis) {
  // One character, two UTF-16 units: "abc", the pair and "x" make six. Keeping four units before
  // the ellipsis would split the pair, so the cut moves back to "abc".
  const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("abcde"), QStringLiteral("abcde")},
      {QStringLiteral("abcdef"), QStringLiteral("abcd\u2026")},
      {QStringLiteral("abc") + pair + QStringLiteral("x"), QStringLiteral("abc\u2026")},
      {QString(), QString()},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(foundation::cutForDisplay(text, 5), shown) << text.toStdString();
  }
}

}  // namespace
