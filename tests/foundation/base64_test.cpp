/*
 * Runs a strict Base64 decoder over a table of UTF-16 inputs, each paired with the bytes it must
 * give or with a null that means it must be refused. The suite instantiation feeds the rows one by
 * one to a single test body, which branches on that null.
 */
#include "foundation/base64.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

struct Base64Case {
  const char16_t* text;
  const char* bytes;  // nullptr: refused
};

class Base64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Test, DecodesOnlyStrictStandardBase64) {
  const Base64Case& c = GetParam();
  const std::optional<QByteArray> decoded = decodeBase64Strict(QStringView(c.text));
  if (c.bytes == nullptr) {
    EXPECT_FALSE(decoded.has_value());
  } else {
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, QByteArray(c.bytes));
  }
}

// Besides dropped padding, the refused rows hold whitespace, the URL-safe alphabet, misplaced or
// surplus padding and a non-ASCII letter; the empty text is accepted as zero bytes.
INSTANTIATE_TEST_SUITE_P(Table, Base64Test,
                         ::testing::Values(Base64Case{u"", ""}, Base64Case{u"aGVsbG8=", "hello"},
                                           Base64Case{u"aGk=", "hi"}, Base64Case{u"aA==", "h"},
                                           Base64Case{u"aGV5", "hey"}, Base64Case{u"+/+/", "\xfb\xff\xbf"},
                                           Base64Case{u"aGVsbG8", nullptr}, Base64Case{u"aGk", nullptr},
                                           Base64Case{u"aG k=", nullptr}, Base64Case{u"aGk=\n", nullptr},
                                           Base64Case{u"-_-_", nullptr}, Base64Case{u"a===", nullptr},
                                           Base64Case{u"aG=k", nullptr}, Base64Case{u"aA==aGk=", nullptr},
                                           Base64Case{u"====", nullptr}, Base64Case{u"aGé=", nullptr}));

}  // namespace
}  // namespace foundation
