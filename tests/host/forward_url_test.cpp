/*
 * Checks how the text a program is started with becomes something to open or a sentence to tell
 * the user. Separate groups of tests cover the rule for text that may be handed on, the reading of
 * a start's arguments into a BrowserLink, the removal of Qt's own options, and the conversion of
 * arguments to valid UTF-8 of limited length. Each function is called directly with literal input,
 * mostly from tables of input and expected result. One test also changes the working folder and
 * HOME, which belong to the whole process, and puts them back before it checks its results.
 */
#include "host/forward_url.h"
#include "host/program_arguments.h"
#include "host/utf8.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the hand-off table.
struct TextCase {
  // Shown when the row fails. The test's own name comes from the row's index, since GoogleTest
  // takes only letters, digits and underscores there and these names hold spaces.
  std::string name;
  std::string text;
  // True when isHandOffText must accept the text.
  bool carried;
};

// Builds a web address of exactly the given number of bytes, for rows at the size limit. The
// length must be at least 15, the size of the prefix.
std::string ofLength(std::size_t length) {
  std::string url(length, 'a');
  // Overwrites 15 bytes with 15 bytes, so the length stays: 16384 in gives 16384 out, of which
  // 16369 are the padding.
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

// One start: its arguments without the program's name, and the request they must be read as.
struct StartCase {
  std::vector<std::string> arguments;
  // For Kind::open the text is the address in its final, normalized form, and for Kind::tell it is
  // the full sentence for the user.
  host::BrowserLink request;
};

// Pads the 15-byte prefix with the letter a up to the given length. A length below 15 would cut
// the prefix instead, so callers stay above it.
std::string longAddress(std::size_t length) {
  std::string url = "https://a.test/";
  url.resize(length, 'a');
  return url;
}

// Every way in reads an address as the address field does: spaces encoded alike, a host typed without a
// scheme opened over https, the slashes after "http:" read as the URL Standard reads them, an IPv6 host
// with a port opened as an IPv4 one is, and an address without its scheme followed by spaces told as the
// text the field asks about. Arguments the browser opens nothing for are handed over as the
// sentence that says why, which the start also writes on standard error; none is dropped in silence.
TEST(StartRequest, ReadsTheOnlyArgumentAsTheAddressFieldDoesAndTellsWhatItDoesNotOpen) {
  using Kind = host::BrowserLink::Kind;
  // Told for paths, other schemes and plain words, and also for short numeric hosts typed with
  // neither scheme nor port: "127.1/x" is told, while "127.1:18947/x" opens as 127.0.0.1.
  const std::string webOnly = "Varnel opens web addresses (http and https) only.";
  // Depends on the number of arguments, not on their content: an address followed by an empty
  // argument is still told this, though an empty argument alone opens the empty address.
  const std::string oneAtATime = "Varnel opens one web address at a time and takes no other arguments.";
  // The limit holds for the address after encoding. The row with 8000 spaces is 8016 bytes as
  // typed, but with each space as %20 it comes to 15 + 24000 + 1 = 24016, which is over 16384.
  const std::string tooLong = "This address is too long: Varnel opens addresses of up to 16,384 characters.";
  const std::string notText = "This address is not valid UTF-8 text, so Varnel cannot open it.";
  // For text that reads as a web address but has a part that is refused: a user name, port 0, a
  // port above 65535 such as 99999, or a malformed IPv6 host.
  const std::string invalid = "Enter a valid HTTP or HTTPS address.";
  const std::string addressOrSearch =
      "Varnel can’t tell if this is an address or a search. To open it, start it with http:// or https://.";
  // Neighbouring rows often differ in one detail, so a change to one rule shows against its
  // counterpart. A backslash becomes a slash in the path but %5C in the query and fragment.
  // Numeric hosts are written out in four parts: 2130706433 is 127 * 16777216 + 1, hence
  // 127.0.0.1. Without a scheme, example.com/a gets https, while localhost, IP addresses and a
  // single-word host with a port and a path, such as devbox:3000/x, get http.
  const StartCase cases[] = {
      {{"https://example.com"}, {Kind::open, "https://example.com"}},
      {{"HTTPS://Example.COM:443/a"}, {Kind::open, "https://example.com/a"}},
      {{"http://127.0.0.1:8861/My Doc.html"}, {Kind::open, "http://127.0.0.1:8861/My%20Doc.html"}},
      {{"127.0.0.1:8861/My Doc.html"}, {Kind::tell, addressOrSearch}},
      {{"example.com/a"}, {Kind::open, "https://example.com/a"}},
      {{"http:/127.0.0.1:8885/oneslash"}, {Kind::open, "http://127.0.0.1:8885/oneslash"}},
      {{"[::1]:8885/v6 page"}, {Kind::tell, addressOrSearch}},
      {{"[::1]:8885/v6"}, {Kind::open, "http://[::1]:8885/v6"}},
      {{"127.0.0.1:8885/p\u00A0q"}, {Kind::tell, addressOrSearch}},
      {{"http:127.0.0.1:8885/nos"}, {Kind::open, "http://127.0.0.1:8885/nos"}},
      {{"http:\\\\127.0.0.1:8885\\bs1"}, {Kind::open, "http://127.0.0.1:8885/bs1"}},
      {{"http://127.0.0.1:8885\\bs3"}, {Kind::open, "http://127.0.0.1:8885/bs3"}},
      {{"http://127.0.0.1:8885/c0\x01x\x7Fy"}, {Kind::open, "http://127.0.0.1:8885/c0%01x%7Fy"}},
      {{"\x01http://127.0.0.1:8885/lead\x1F"}, {Kind::open, "http://127.0.0.1:8885/lead"}},
      {{"localhost:18947?token=s3cret"}, {Kind::open, "http://localhost:18947?token=s3cret"}},
      {{"127.0.0.1:18947#top"}, {Kind::open, "http://127.0.0.1:18947#top"}},
      {{"127.0.0.1?x=1"}, {Kind::open, "http://127.0.0.1?x=1"}},
      {{"localhost?x=1"}, {Kind::open, "http://localhost?x=1"}},
      {{"127.0.0.1:18947?q=a b"}, {Kind::tell, addressOrSearch}},
      {{"http:127.0.0.1:18947/a b"}, {Kind::open, "http://127.0.0.1:18947/a%20b"}},
      {{"http:/127.0.0.1:18947/c d"}, {Kind::open, "http://127.0.0.1:18947/c%20d"}},
      {{"why?"}, {Kind::tell, webOnly}},
      {{"/home/alice/Documents/medical/biopsy-results.pdf"}, {Kind::tell, webOnly}},
      {{"~/Documents/missing-contract.pdf"}, {Kind::tell, webOnly}},
      {{"./notes.txt"}, {Kind::tell, webOnly}},
      {{"C:\\Users\\alice\\Desktop\\tax 2025.pdf"}, {Kind::tell, webOnly}},
      {{"\\\\fileserver\\hr\\salaries.xlsx"}, {Kind::tell, webOnly}},
      // Inputs of the URL Standard's web-platform tests (web-platform-tests/wpt,
      // url/resources/urltestdata.json), then the rows of the address field's table.
      {{"http:\\\\a\\b:c\\d@foo.com\\"}, {Kind::open, "http://a/b:c/d@foo.com/"}},
      {{"http://1.2.3.4./"}, {Kind::open, "http://1.2.3.4/"}},
      {{"http://[::1.2.3.]"}, {Kind::tell, invalid}},
      {{"http://127.0.0.1:18947/open?file=C:\\Users\\alice\\tax.pdf"},
       {Kind::open, "http://127.0.0.1:18947/open?file=C:%5CUsers%5Calice%5Ctax.pdf"}},
      {{"localhost:18947/?re=\\d+"}, {Kind::open, "http://localhost:18947/?re=%5Cd+"}},
      {{"localhost:18947#a\\b"}, {Kind::open, "http://localhost:18947#a%5Cb"}},
      {{"http://example.com/?q=a\\b"}, {Kind::open, "http://example.com/?q=a%5Cb"}},
      {{"127.0.0.1:18947\\a"}, {Kind::open, "http://127.0.0.1:18947/a"}},
      {{"http:\\\\127.0.0.1:18947\\a"}, {Kind::open, "http://127.0.0.1:18947/a"}},
      {{"127.0.0.1.:18947/"}, {Kind::open, "http://127.0.0.1:18947/"}},
      {{"localhost.:18947?x"}, {Kind::open, "http://localhost.:18947?x"}},
      {{"127.1:18947/x"}, {Kind::open, "http://127.0.0.1:18947/x"}},
      {{"2130706433:18947/"}, {Kind::open, "http://127.0.0.1:18947/"}},
      {{"0x7f.1:18947/"}, {Kind::open, "http://127.0.0.1:18947/"}},
      {{"127.0.0.1./"}, {Kind::open, "http://127.0.0.1/"}},
      {{"localhost.?x"}, {Kind::open, "http://localhost.?x"}},
      {{"127.1/x"}, {Kind::tell, webOnly}},
      {{"2130706433/"}, {Kind::tell, webOnly}},
      {{"0x7f.1#top"}, {Kind::tell, webOnly}},
      {{"http://0x7f.1#top"}, {Kind::open, "http://127.0.0.1#top"}},
      {{"0.0.0.0:8000/"}, {Kind::open, "http://0.0.0.0:8000/"}},
      {{"127.0.0.1/a b"}, {Kind::tell, addressOrSearch}},
      {{"localhost?q=a b"}, {Kind::tell, addressOrSearch}},
      {{"[::1]/v6 page"}, {Kind::tell, addressOrSearch}},
      {{"user:pw@localhost:18947/"}, {Kind::tell, invalid}},
      {{"admin@192.168.1.1"}, {Kind::tell, invalid}},
      {{"user:pw@example.com:8443/"}, {Kind::tell, invalid}},
      {{"https://user:pw@localhost:18947/"}, {Kind::tell, invalid}},
      {{"localhost:99999?token=s3cret"}, {Kind::tell, invalid}},
      {{"http://localhost:99999?token=s3cret"}, {Kind::tell, invalid}},
      {{"[fe80::1%25eth0]:18947/"}, {Kind::tell, invalid}},
      {{"localhost:0/"}, {Kind::tell, invalid}},
      {{"127.0.0.1:0/x"}, {Kind::tell, invalid}},
      {{"\"C:\\Users\\alice\\Desktop\\tax 2025.pdf\""}, {Kind::tell, webOnly}},
      {{"'/home/alice/My Doc.pdf'"}, {Kind::tell, webOnly}},
      {{"\"/home/alice/Documents/x.pdf\""}, {Kind::tell, webOnly}},
      {{"\"file:///home/alice/x.pdf\""}, {Kind::tell, webOnly}},
      {{"\u200B/home/alice/x.pdf"}, {Kind::tell, webOnly}},
      {{"\u202AC:\\Users\\alice\\x.pdf"}, {Kind::tell, webOnly}},
      {{"\u2060\uFEFF/home/alice/x.pdf"}, {Kind::tell, webOnly}},
      {{"\U000E0001/home/alice/x.pdf"}, {Kind::tell, webOnly}},
      {{"\u2066~/x.pdf\u2069"}, {Kind::tell, webOnly}},
      {{"\u201C~/Documents/x.pdf\u201D"}, {Kind::tell, webOnly}},
      {{"~alice/Documents/x.pdf"}, {Kind::tell, webOnly}},
      {{"C:relative\\x.txt"}, {Kind::tell, webOnly}},
      {{"c++?"}, {Kind::tell, webOnly}},
      {{"1:2/3"}, {Kind::tell, webOnly}},
      {{"3.14/2"}, {Kind::tell, webOnly}},
      {{"a.b?"}, {Kind::tell, webOnly}},
      {{"what is 127.0.0.1?"}, {Kind::tell, webOnly}},
      {{"devbox:3000/x"}, {Kind::open, "http://devbox:3000/x"}},
      {{"devbox:3000/x?token=s3cret"}, {Kind::open, "http://devbox:3000/x?token=s3cret"}},
      {{"DevBox:3000?token=s3cret"}, {Kind::open, "http://devbox:3000?token=s3cret"}},
      {{"devbox:3000#top"}, {Kind::open, "http://devbox:3000#top"}},
      {{"my_app-2:8080/"}, {Kind::open, "http://my_app-2:8080/"}},
      {{"devbox:3000/My Doc.html"}, {Kind::tell, addressOrSearch}},
      {{"ratio:16/9"}, {Kind::open, "http://ratio:16/9"}},
      {{"devbox:0/x"}, {Kind::tell, invalid}},
      {{"devbox:99999/x?token=s3cret"}, {Kind::tell, invalid}},
      {{"user:pw@devbox:3000/"}, {Kind::tell, invalid}},
      {{"devbox:3000"}, {Kind::tell, webOnly}},
      {{"c++:11/14"}, {Kind::tell, webOnly}},
      {{"sms:5551234?body=hi"}, {Kind::tell, webOnly}},
      {{"127.0.0.1/24 subnet mask"}, {Kind::tell, webOnly}},
      {{"file:///home/a/My Doc.html"}, {Kind::tell, webOnly}},
      {{"file:///home/a/My%20Doc.html"}, {Kind::tell, webOnly}},
      {{"ftp://example.com/pub"}, {Kind::tell, webOnly}},
      {{"/home/a/My Doc.html"}, {Kind::tell, webOnly}},
      {{"varnel://settings"}, {Kind::tell, webOnly}},
      {{"https://user@example.com/"}, {Kind::tell, "Enter a valid HTTP or HTTPS address."}},
      {{"https://a.example", "https://b.example"}, {Kind::tell, oneAtATime}},
      {{"https://a.example", "file:///home/a/x.html"}, {Kind::tell, oneAtATime}},
      {{"--new-window", "https://a.example"}, {Kind::tell, oneAtATime}},
      {{"https://a.example", ""}, {Kind::tell, oneAtATime}},
      {{longAddress(16384)}, {Kind::open, longAddress(16384)}},
      {{longAddress(16385)}, {Kind::tell, tooLong}},
      {{"https://a.test/" + std::string(8000, ' ') + "x"}, {Kind::tell, tooLong}},
      {{"https://a.test/caf\xE9"}, {Kind::tell, notText}},
      {{"\xFF"}, {Kind::tell, notText}},
      {{}, {Kind::open, ""}},
      {{""}, {Kind::open, ""}},
      {{"  "}, {Kind::open, ""}},
  };
  for (const StartCase& c : cases) {
    // The name is cut at 60 bytes since some rows are over 16000 bytes long. With no arguments
    // there is no front() to read, so that row gets a fixed name.
    std::string name = c.arguments.empty() ? "(none)" : c.arguments.front().substr(0, 60);
    if (c.arguments.size() > 1) name += " ...";
    const host::BrowserLink request = host::readStartRequest(c.arguments);
    // Kind and text are compared one by one, so a failure shows whether the decision or only the
    // wording or address is off.
    EXPECT_EQ(request.kind, c.request.kind) << name;
    EXPECT_EQ(request.text, c.request.text) << name;
  }
}

// A start reads its argument as the address field does, which cannot see the working folder: a bare name
// is an address though a folder or file of that name stands there (after "wget -r"), and a path is told
// whether or not anything stands at it.
TEST(StartRequest, ABareNameIsAnAddressWhateverTheWorkingFolderHolds) {
  using Kind = host::BrowserLink::Kind;
  // Removes the folder and its contents when the test ends, so the process must have left it by
  // then.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A folder named like a host. It must not turn the bare name into a path.
  ASSERT_TRUE(QDir(dir.path()).mkdir("www.example.com"));
  QFile file(dir.filePath("report.html"));
  // Opening for writing creates the empty file, and its presence is all the test needs.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // Working folder and HOME are saved first, because later tests in the same process would
  // otherwise run with the temporary ones.
  const QString before = QDir::currentPath();
  const QByteArray homeBefore = qgetenv("HOME");
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  // With HOME pointing at the folder, "~/report.html" names a file that exists and
  // "~/missing.html" one that does not, and both must give the same answer.
  qputenv("HOME", QFile::encodeName(dir.path()));
  // The requests are only collected here and compared after the old folder and HOME are back, so a
  // failed comparison cannot leave them changed.
  const host::BrowserLink folderName = host::readStartRequest({"www.example.com"});
  const host::BrowserLink fileName = host::readStartRequest({"report.html"});
  const host::BrowserLink absolute = host::readStartRequest({file.fileName().toStdString()});
  const host::BrowserLink home = host::readStartRequest({"~/report.html"});
  const host::BrowserLink relative = host::readStartRequest({"./www.example.com"});
  const host::BrowserLink missing = host::readStartRequest({"~/missing.html"});
  qputenv("HOME", homeBefore);
  ASSERT_TRUE(QDir::setCurrent(before));
  const host::BrowserLink told{Kind::tell, "Varnel opens web addresses (http and https) only."};
  EXPECT_EQ(folderName, (host::BrowserLink{Kind::open, "https://www.example.com"}));
  EXPECT_EQ(fileName, (host::BrowserLink{Kind::open, "https://report.html"}));
  EXPECT_EQ(absolute, told);
  EXPECT_EQ(home, told);
  EXPECT_EQ(relative, told);
  EXPECT_EQ(missing, told);
}

// Qt reads its own options (the platform, the layout direction, a style) before the program sees its
// arguments: they are no arguments of the start, whose address is read from the rest.
TEST(ProgramArguments, LeaveOutTheOptionsQtReads) {
  const struct {
    // What follows the program's name on the command line. It must not be empty, as the failure
    // message reads its first entry.
    std::vector<const char*> given;
    // What must be left, in the order given.
    std::vector<std::string> left;
  } rows[] = {
      {{"https://a.test"}, {"https://a.test"}},
      {{"-reverse", "https://a.test"}, {"https://a.test"}},
      {{"--reverse", "https://a.test"}, {"https://a.test"}},
      {{"-platform", "offscreen", "https://a.test"}, {"https://a.test"}},
      {{"https://a.test", "-style", "fusion"}, {"https://a.test"}},
      {{"-style=fusion", "-stylesheet=x.qss", "-qmljsdebugger=port:1", "https://a.test"}, {"https://a.test"}},
      {{"-display", ":1", "-geometry", "800x600", "-name", "v", "-title", "t", "https://a.test"},
       {"https://a.test"}},
      {{"-qwindowgeometry", "800x600", "-qwindowtitle", "t", "-qwindowicon", "i.png", "https://a.test"},
       {"https://a.test"}},
      {{"-platformtheme", "gtk3", "-platformpluginpath", "/p", "-plugin", "p", "-session", "s",
        "https://a.test"},
       {"https://a.test"}},
      {{"-nograb", "-dograb", "-widgetcount", "-testability", "https://a.test"}, {"https://a.test"}},
      {{"-visual", "v", "-icon", "i.png", "https://a.test"}, {"https://a.test"}},
      // Options of other browsers, and words Qt does not read, stay: the start tells of them.
      {{"--new-window", "https://a.test"}, {"--new-window", "https://a.test"}},
      {{"-reverse=1", "-REVERSE", "-sync"}, {"-reverse=1", "-REVERSE", "-sync"}},
      {{"https://a.test/?a-style=b"}, {"https://a.test/?a-style=b"}},
      {{"-"}, {"-"}},
      {{""}, {""}},
  };
  for (const auto& row : rows) {
    // The first entry is the program's name, as in main. No row lists it in its result, so
    // programArguments has to leave it out.
    std::vector<const char*> argv{"/usr/bin/varnel"};
    argv.insert(argv.end(), row.given.begin(), row.given.end());
    // The count includes the program's name. The array has no null pointer at its end, so the
    // function must go by the count.
    EXPECT_EQ(host::programArguments(static_cast<int>(argv.size()), argv.data()), row.left)
        << row.given.front();
  }
}

// The whole argument is given up when one byte is wrong: "caf\xE9" gives the empty string, not
// "caf". The same word with its last letter as the two bytes C3 A9 passes unchanged.
TEST(ArgumentUtf8, InvalidTextBecomesEmpty) {
  EXPECT_EQ(host::argumentUtf8("https://example.com"), "https://example.com");
  EXPECT_EQ(host::argumentUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(host::argumentUtf8("caf\xE9"), "");
}

TEST(ArgumentUtf8, KeepsAtMost32767CodeUnits) {
  // The letter a is one byte and one code unit, so here the size in bytes equals the number of
  // units kept.
  EXPECT_EQ(host::argumentUtf8(std::string(40000, 'a')).size(), 32767u);
  // U+1F600 takes two UTF-16 code units, so 16,384 of them are 32,768 units.
  const std::string face = "\xF0\x9F\x98\x80";
  std::string pairs;
  // Gives 65536 bytes of UTF-8, one code unit more than the limit.
  for (int index = 0; index < 16384; ++index) {
    pairs += face;
  }
  // Keeping 32767 units would keep 16383 whole pairs and the first half of the last one. Half a
  // pair is not valid text, so the result is empty, not merely shorter.
  EXPECT_EQ(host::argumentUtf8(pairs), "") << "the cut would split the last pair";
  std::string shifted = pairs;
  // One extra unit in front moves the pairs by one, so the cut at 32767 = 1 + 16383 * 2 now falls
  // between two of them.
  shifted.insert(shifted.begin(), 'a');
  std::string expected = shifted;
  // The same cut counted in bytes: one for the letter and four for each of the 16383 faces kept,
  // 65533 in all. Only the last face is lost.
  expected.resize(1 + 16383 * 4);
  EXPECT_EQ(host::argumentUtf8(shifted), expected) << "the cut falls between pairs";
}

// An invalid argument becomes an empty string and keeps its place, so the number of arguments
// stays the same and a rule that counts them still sees it.
TEST(ArgumentsUtf8, ConvertsEachArgument) {
  EXPECT_EQ(host::argumentsUtf8({"https://example.com", "caf\xE9"}),
            (std::vector<std::string>{"https://example.com", ""}));
}

}  // namespace
