/*
 * Checks how the program's arguments become at most one address to open at start. A table of named
 * cases runs through one parameterized test: accepted input comes back as a normalized http or
 * https address, and no value means there is nothing to open. A separate test fixes the length
 * limit from both sides.
 */
#include "varnel_app/browser_launch_url.h"

#include <gtest/gtest.h>

#include <optional>

using varnel::app::browserLaunchUrl;

namespace {

struct LaunchCase {
  const char* name;
  // Just one argument can give an address: with none or two the result is empty, even when both of
  // the two are valid.
  QStringList arguments;
  // Compared as exact text, so a difference in case, port, escaping or a final slash fails the
  // case. The bare host, for example, gains a scheme but no slash.
  std::optional<QString> expected;
};

class BrowserLaunchUrlTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(BrowserLaunchUrlTest, FollowsTheRule) {
  const LaunchCase& c = GetParam();
  EXPECT_EQ(browserLaunchUrl(c.arguments), c.expected) << c.name;
}

// Some results need working out. In /a/./b/../c the single dot disappears and the double dot
// removes b, leaving /a/c; above the root a double dot removes nothing. An escaped %2e counts as a
// dot, and %7e becomes a plain tilde, but %2f stays escaped because a real slash would split the
// path. Without a scheme, a host name gets https, while localhost and an IP address get http. The
// 6000 accented letters are two UTF-8 bytes each, six characters once escaped, so about 36000 in
// all, over the limit only after escaping.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserLaunchUrlTest,
    ::testing::Values(
        LaunchCase{"no argument", {}, std::nullopt},
        LaunchCase{"two arguments", {"https://a.example/", "https://b.example/"}, std::nullopt},
        LaunchCase{"plain", {"https://a.example/path?q=1#top"}, QString("https://a.example/path?q=1#top")},
        LaunchCase{"upper case with the default port",
                   {"HTTPS://WWW.Example.COM:443/Path"},
                   QString("https://www.example.com/Path")},
        LaunchCase{"http default port", {"http://a.example:80/"}, QString("http://a.example/")},
        LaunchCase{"other port kept", {"http://a.example:8080/"}, QString("http://a.example:8080/")},
        LaunchCase{"dot segments", {"https://a.example/a/./b/../c"}, QString("https://a.example/a/c")},
        LaunchCase{
            "dot segments above the root", {"https://a.example/../a/.."}, QString("https://a.example/")},
        LaunchCase{"trailing dot", {"https://a.example/a/b/."}, QString("https://a.example/a/b/")},
        LaunchCase{"escaped dot segment", {"https://a.example/a/%2e%2e/b"}, QString("https://a.example/b")},
        LaunchCase{"escapes in upper case", {"https://a.example/%7e%2f"}, QString("https://a.example/~%2F")},
        // Read as the address field reads typed text: spaces encoded, a host typed bare opened over https.
        LaunchCase{"space", {"https://a.example/a b"}, QString("https://a.example/a%20b")},
        LaunchCase{"host and port with a space",
                   {"http://127.0.0.1:8861/My Doc.html"},
                   QString("http://127.0.0.1:8861/My%20Doc.html")},
        LaunchCase{"bare host", {"a.example"}, QString("https://a.example")},
        LaunchCase{"one slash", {"http:/127.0.0.1:8885/oneslash"}, QString("http://127.0.0.1:8885/oneslash")},
        LaunchCase{"IPv6 host and port with a space",
                   {"http://[::1]:8885/v6 page"},
                   QString("http://[::1]:8885/v6%20page")},
        LaunchCase{"localhost with a query",
                   {"localhost:18947?token=s3cret"},
                   QString("http://localhost:18947?token=s3cret")},
        LaunchCase{"IP address with a fragment", {"127.0.0.1#top"}, QString("http://127.0.0.1#top")},
        LaunchCase{
            "no slash with a space", {"http:127.0.0.1:18947/a b"}, QString("http://127.0.0.1:18947/a%20b")},
        LaunchCase{"bare name", {"www.example.com"}, QString("https://www.example.com")},
        // Backslashes and controls as the URL Standard reads them, as in the address field.
        LaunchCase{"backslash", {"https://a.example\\b"}, QString("https://a.example/b")},
        LaunchCase{"trailing control character",
                   {QString("https://a.example/") + QChar(0x01)},
                   QString("https://a.example/")},
        LaunchCase{"control character inside the path",
                   {QString("https://a.example/c0") + QChar(0x01) + "x"},
                   QString("https://a.example/c0%01x")},
        // What no tab opens is not opened: the program's start tells the user so, in the window and on
        // standard error.
        LaunchCase{"user information", {"https://user@a.example/"}, std::nullopt},
        // Without a scheme, an address followed by spaces could be a search too, which a start never makes.
        LaunchCase{"host and port with a space but no scheme", {"127.0.0.1:8861/My Doc.html"}, std::nullopt},
        LaunchCase{"file", {"file:///etc/passwd"}, std::nullopt},
        LaunchCase{"ftp", {"ftp://a.example/pub"}, std::nullopt},
        LaunchCase{"path", {"/home/a/My Doc.html"}, std::nullopt},
        LaunchCase{"internal page", {"varnel://settings"}, std::nullopt},
        LaunchCase{"escaped past the longest address",
                   {QString("https://a.example/") + QString(6000, QChar(0x00E9))},
                   std::nullopt},
        LaunchCase{"empty", {""}, std::nullopt}, LaunchCase{"blank", {"  "}, std::nullopt}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name and needs each
      // to be unique in the suite. Every other character becomes an underscore, so two case names
      // must differ in more than punctuation: "two arguments" turns into two_arguments.
      std::string name = info.param.name;
      for (char& c : name) {
        // The cast matters because isalnum is undefined for a negative char, which a non-ASCII
        // byte can be.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(BrowserLaunchUrlLengthTest, SixteenThousandThreeHundredEightyFourUnitsPassAndOneMoreDoesNot) {
  const QString prefix = "https://a.example/";
  // The prefix has 18 characters, so 16366 letters fill the address up to the limit exactly.
  const QString longest = prefix + QString(varnel::app::kMaxLaunchUrlLength - prefix.size(), 'a');
  ASSERT_EQ(longest.size(), 16384);
  EXPECT_EQ(browserLaunchUrl({longest}), longest);
  // One unit more is refused outright, not shortened to fit.
  EXPECT_EQ(browserLaunchUrl({longest + "a"}), std::nullopt);
}

}  // namespace
