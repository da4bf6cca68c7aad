#include "host/forward_url.h"
#include "host/utf8.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TextCase {
  std::string name;
  std::string text;
  bool carried;
};

std::string ofLength(std::size_t length) {
  std::string url(length, 'a');
  url.replace(0, 15, "https://a.test/");
  return url;
}

class HandOffText : public testing::TestWithParam<TextCase> {};

TEST_P(HandOffText, FollowsTheRule) {
  EXPECT_EQ(host::isHandOffText(GetParam().text), GetParam().carried) << GetParam().name;
}

// A hand-off carries a later start's address as it read it: a web address, or text the running browser
// says it does not open.
INSTANTIATE_TEST_SUITE_P(
    Table, HandOffText,
    testing::Values(TextCase{"https", "https://example.com/a?b=c#d", true},
                    TextCase{"non-ASCII in valid UTF-8",
                             "https://b\xC3\xBC"
                             "cher.example/\xE2\x82\xAC",
                             true},
                    TextCase{"a file", "file:///home/a/My Doc.html", true},
                    TextCase{"a path", "/home/a/My Doc.html", true},
                    TextCase{"ftp", "ftp://example.com", true},
                    TextCase{"exactly 16384 bytes", ofLength(16384), true},
                    TextCase{"16385 bytes", ofLength(16385), false}, TextCase{"empty", "", false},
                    TextCase{"NUL", std::string("https://example.com/\0a", 22), false},
                    TextCase{"invalid UTF-8", "https://example.com/\xC3", false},
                    TextCase{"overlong UTF-8", "https://example.com/\xC0\xAF", false},
                    TextCase{"UTF-8 surrogate", "https://example.com/\xED\xA0\x80", false}),
    [](const testing::TestParamInfo<TextCase>& info) { return "case" + std::to_string(info.index); });

struct StartCase {
  std::vector<std::string> arguments;
  std::string handOff;
  std::string refusal;
};

// Every way in reads an address as the address field does: spaces encoded alike, a host typed without a
// scheme opened over https. What the browser does not open is handed over to be told in the window, and
// the start says so on standard error.
TEST(StartRequest, ReadsTheOnlyArgumentAsTheAddressFieldDoes) {
  const std::string webOnly = "Varnel opens web addresses (http and https) only.";
  const StartCase cases[] = {
      {{"https://example.com"}, "https://example.com", ""},
      {{"HTTPS://Example.COM:443/a"}, "https://example.com/a", ""},
      {{"http://127.0.0.1:8861/My Doc.html"}, "http://127.0.0.1:8861/My%20Doc.html", ""},
      {{"127.0.0.1:8861/My Doc.html"}, "http://127.0.0.1:8861/My%20Doc.html", ""},
      {{"example.com/a"}, "https://example.com/a", ""},
      {{"file:///home/a/My Doc.html"}, "file:///home/a/My Doc.html", webOnly},
      {{"file:///home/a/My%20Doc.html"}, "file:///home/a/My%20Doc.html", webOnly},
      {{"ftp://example.com/pub"}, "ftp://example.com/pub", webOnly},
      {{"/home/a/My Doc.html"}, "/home/a/My Doc.html", webOnly},
      {{"varnel://settings"}, "varnel://settings", webOnly},
      {{"https://user@example.com/"}, "https://user@example.com/", "Enter a valid HTTP or HTTPS address."},
      {{}, "", ""},
      {{"https://a.example", "https://b.example"}, "", ""},
      {{""}, "", ""},
  };
  for (const StartCase& c : cases) {
    const std::string name = c.arguments.empty() ? "(none)" : c.arguments.front();
    const host::StartRequest request = host::readStartRequest(c.arguments);
    EXPECT_EQ(request.handOff, c.handOff) << name;
    EXPECT_EQ(request.refusal, c.refusal) << name;
  }
}

// A path to a file that exists is a path, though the address field would read "report.html" as a host.
TEST(StartRequest, AFileThatExistsIsAPathNotAHost) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath("report.html"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  const host::StartRequest relative = host::readStartRequest({"report.html"});
  const host::StartRequest absolute = host::readStartRequest({file.fileName().toStdString()});
  ASSERT_TRUE(file.remove());
  const host::StartRequest gone = host::readStartRequest({"report.html"});
  ASSERT_TRUE(QDir::setCurrent(before));
  EXPECT_EQ(relative.handOff, "report.html");
  EXPECT_EQ(relative.refusal, "Varnel opens web addresses (http and https) only.");
  EXPECT_EQ(absolute.refusal, "Varnel opens web addresses (http and https) only.");
  EXPECT_EQ(gone.handOff, "https://report.html") << "without the file, the address field's reading";
  EXPECT_EQ(gone.refusal, "");
}

TEST(ArgumentUtf8, InvalidTextBecomesEmpty) {
  EXPECT_EQ(host::argumentUtf8("https://example.com"), "https://example.com");
  EXPECT_EQ(host::argumentUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(host::argumentUtf8("caf\xE9"), "");
}

TEST(ArgumentUtf8, KeepsAtMost32767CodeUnits) {
  EXPECT_EQ(host::argumentUtf8(std::string(40000, 'a')).size(), 32767u);
  // U+1F600 takes two UTF-16 code units, so 16,384 of them are 32,768 units.
  const std::string face = "\xF0\x9F\x98\x80";
  std::string pairs;
  for (int index = 0; index < 16384; ++index) {
    pairs += face;
  }
  EXPECT_EQ(host::argumentUtf8(pairs), "") << "the cut would split the last pair";
  std::string shifted = pairs;
  shifted.insert(shifted.begin(), 'a');
  std::string expected = shifted;
  expected.resize(1 + 16383 * 4);
  EXPECT_EQ(host::argumentUtf8(shifted), expected) << "the cut falls between pairs";
}

TEST(CommandLineArguments, SkipsTheProgramPath) {
  const char* argv[] = {"/usr/bin/varnel", "https://example.com", "caf\xE9"};
  EXPECT_EQ(host::commandLineArgumentsUtf8(3, argv), (std::vector<std::string>{"https://example.com", ""}));
}

}  // namespace
