/*
 * Tests the decisions taken around a download: the name it is written under, its MIME type, the
 * referer sent, whether a link counts as a download, the host shown as its source and the folder
 * it lands in. Most tests walk a table of inputs and expected results, and print the input on a
 * mismatch. Server names pass two stages: fileNameFromContentDisposition reads the name as the
 * header gives it, then sanitizeFileName makes it fit to write; the header tables check the first
 * stage alone, ServerNamesAreWrittenInTheirSafeForm both in order. Name tests share a frozen
 * clock, folder tests swap the known folders.
 */
#include "varnel/services/download_rules.h"
#include "held_store.h"

#include "foundation/clock.h"
#include "run_task.h"
#include "temp_dir.h"
#include "varnel/services/download_errors.h"
#include "varnel_platform/fake_known_folders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using varnel::DownloadRequest;
using varnel::services::DownloadFileError;
using varnel::services::DownloadRules;

// 2025-12-13T18:20:00Z, so generated names are predictable.
constexpr qint64 kNowMs = 1765650000000;

// Freezes time for as long as the object lives. It is a base class rather than a set-up step, so
// the override is in place before a test body runs and is gone once the fixture is destroyed.
class FixedClock {
 protected:
  foundation::FakeClock clock_{foundation::Time::fromMillisecondsSinceEpoch(kNowMs)};
  // Declared after clock_ because it holds on to that clock: members are built in order and
  // destroyed in reverse, so the override is lifted before the clock it points to goes away.
  // Swapping the two lines would pass an unbuilt clock to the override.
  foundation::ClockOverride clockOverride_{clock_};
};

// GoogleTest builds a new fixture for each TEST_F, so each one starts with the clock at kNowMs.
// Tests that can reach a generated name such as "download_1765650000000" belong to this fixture;
// under plain TEST the number would change with each run.
class SanitizeFileNameTest : public ::testing::Test, protected FixedClock {};

// Traced on the first row: the two leading dots are dropped, then the backslash, ":" and "?" each
// become "_", giving "_report_final_.pdf". Dots go only at the two ends, so "inner..dots.tar.gz"
// stays whole. When nothing is left, as with "..." or blanks alone, the name is generated from the
// clock. "CON" passes through unchanged here, although validRename refuses it.
TEST_F(SanitizeFileNameTest, ReplacesForbiddenCharactersAndLeadingDots) {
  struct Case {
    QString in;
    QString out;
  };
  const QList<Case> cases = {
      {QStringLiteral("..\\report:final?.pdf"), QStringLiteral("_report_final_.pdf")},
      {QStringLiteral("a/b*c\"d<e>f|g\u0001h\u001f.txt"), QStringLiteral("a_b_c_d_e_f_g_h_.txt")},
      {QStringLiteral("..."), QStringLiteral("download_1765650000000")},
      {QStringLiteral("   "), QStringLiteral("download_1765650000000")},
      {QStringLiteral(" \t "), QStringLiteral("download_1765650000000")},
      {QStringLiteral("name. "), QStringLiteral("name")},
      {QStringLiteral("CON"), QStringLiteral("CON")},
      {QStringLiteral("inner..dots.tar.gz"), QStringLiteral("inner..dots.tar.gz")},
      // What a hostile page or server names its files: the name shown is the name written, with its
      // real extension, on one line, with nothing a terminal or the screen would act on.
      {QStringLiteral("photo\u202Egnp.sh"), QStringLiteral("photo_gnp.sh")},
      {QStringLiteral("\u202Dleft\u2066iso\u2069\u200F.txt"), QStringLiteral("_left_iso_.txt")},
      {QStringLiteral("a\u061Cb\u200Ec.pdf"), QStringLiteral("a_b_c.pdf")},
      {QStringLiteral("two\nlines\r.txt"), QStringLiteral("two_lines_.txt")},
      {QStringLiteral("next\u0085line\u2028and\u2029para.txt"), QStringLiteral("next_line_and_para.txt")},
      {QStringLiteral("\u001B[31mred\u007F\u009B.txt"), QStringLiteral("_[31mred__.txt")},
      {QStringLiteral("nul") + QChar(0) + QStringLiteral("byte.bin"), QStringLiteral("nul_byte.bin")},
      {QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
      {QStringLiteral("caf\u00E9 \u6587\u4EF6 \U0001F600.png"),
       QStringLiteral("caf\u00E9 \u6587\u4EF6 \U0001F600.png")},
      // Characters that draw nothing, or draw like a separator, make a name look like another one.
      {QStringLiteral("a\u200Bb.exe"), QStringLiteral("a_b.exe")},
      {QStringLiteral("\u2060.hidden"), QStringLiteral("_.hidden")},
      {QStringLiteral("docs\u2044invoice.pdf"), QStringLiteral("docs_invoice.pdf")},
      {QStringLiteral("back\uFF3Cslash\u2215x\uFF0Fy.txt"), QStringLiteral("back_slash_x_y.txt")},
      {QStringLiteral("soft\u00ADhy\uFEFFphen\u3164.txt"), QStringLiteral("soft_hy_phen_.txt")},
      {QStringLiteral("tag\U000E0041.txt"), QStringLiteral("tag_.txt")},
      {QStringLiteral("lone") + QChar(0xD800) + QStringLiteral(".txt"), QStringLiteral("lone_.txt")},
      // Joiners and variation selectors stay where words and emoji need them, and nowhere else.
      {QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645.txt"),
       QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645.txt")},
      {QStringLiteral("\U0001F3F3\uFE0F\u200D\U0001F308.png"),
       QStringLiteral("\U0001F3F3\uFE0F\u200D\U0001F308.png")},
      {QStringLiteral("\u200D.hidden"), QStringLiteral("_.hidden")},
      {QStringLiteral("a \u200C\uFE0Fb.\u200Dexe"), QStringLiteral("a __b._exe")},
      {QStringLiteral("\u0915\u094D\u200D\u0937.txt"), QStringLiteral("\u0915\u094D\u200D\u0937.txt")},
      {QStringLiteral("1\uFE0F\u20E3 done.png"), QStringLiteral("1\uFE0F\u20E3 done.png")},
      {QStringLiteral("a\u200Db.exe"), QStringLiteral("a_b.exe")},
      {QStringLiteral("\u0430\u200Cb.exe"), QStringLiteral("\u0430_b.exe")},
      {QStringLiteral("e\u0301\u200Dx.txt"), QStringLiteral("e\u0301_x.txt")},
      {QStringLiteral("v2\uFE0F.exe"), QStringLiteral("v2_.exe")},
      // Blanks that hide where the name ends: one "_" before the extension, the Braille blank anywhere.
      {QStringLiteral("a\u2800b.exe"), QStringLiteral("a_b.exe")},
      {QStringLiteral("report.pdf\u3000.exe"), QStringLiteral("report.pdf_.exe")},
      {QStringLiteral("invoice.pdf\u2003\u2003.desktop"), QStringLiteral("invoice.pdf_.desktop")},
      {QStringLiteral("invoice.pdf") + QString(120, u' ') + QStringLiteral(".exe"),
       QStringLiteral("invoice.pdf_.exe")},
      {QStringLiteral("scan \u2800\u00A0\u200B.png"), QStringLiteral("scan_.png")},
      {QStringLiteral("\u6587\u3000\u4EF6 notes.txt"), QStringLiteral("\u6587\u3000\u4EF6 notes.txt")},
      // Blanks after the extension go, so that the extension read is the one the file has.
      {QStringLiteral("invoice.pdf\u3000\u3000.desktop\u3000\u3000"), QStringLiteral("invoice.pdf_.desktop")},
      {QStringLiteral("setup.exe \u00A0\t\u2003"), QStringLiteral("setup.exe")},
      {QStringLiteral("run.sh\u200B\u2060\uFEFF"), QStringLiteral("run.sh")},
      {QStringLiteral("tool.appimage\u2800"), QStringLiteral("tool.appimage")},
      {QStringLiteral("notes.txt\uFE0F\U000E0020"), QStringLiteral("notes.txt")},
      // Dots at the end, alone or among blanks, as servers name files to slip past the type check.
      {QStringLiteral("notes.desktop..."), QStringLiteral("notes.desktop")},
      {QStringLiteral("README.DESKTOP."), QStringLiteral("README.DESKTOP")},
      {QStringLiteral("readme.desktop . "), QStringLiteral("readme.desktop")},
      {QStringLiteral("run.sh.\u3000.\u200B"), QStringLiteral("run.sh")},
  };
  // EXPECT_EQ rather than ASSERT_EQ, so that one failing row does not stop the rows after it. The
  // input is printed because the expected name alone often does not tell which row failed: several
  // rows expect "a_b.exe".
  for (const Case& c : cases) EXPECT_EQ(DownloadRules::sanitizeFileName(c.in), c.out) << c.in.toStdString();
}

// Two limits apply together: 180 UTF-16 units and kMaxNameBytes bytes of UTF-8. Whichever is
// reached first decides the cut, and the cut is taken from the base so that the extension
// survives.
TEST_F(SanitizeFileNameTest, LongNamesKeepTheirExtensionWithinUnitsAndBytes) {
  // 196 letters and ".pdf" make 200 units. The extension takes 4 of the 180 allowed, which leaves
  // 176 for the base.
  const QString ascii = QString(196, u'a') + QStringLiteral(".pdf");
  EXPECT_EQ(DownloadRules::sanitizeFileName(ascii), QString(176, u'a') + QStringLiteral(".pdf"));
  EXPECT_EQ(DownloadRules::sanitizeFileName(QString(200, u'a')), QString(180, u'a'));
  // The leading dot must go before the length is cut. Cutting first would keep the dot and 179
  // letters, and dropping the dot afterwards would leave 179 instead of the expected 180.
  EXPECT_EQ(DownloadRules::sanitizeFileName(QStringLiteral(".") + QString(199, u'b')), QString(180, u'b'));

  // 150 CJK characters fit 180 units but not 200 bytes: 65 of them (195 bytes) stay, then ".pdf".
  const QString cjk = QString(150, QChar(0x6587)) + QStringLiteral(".pdf");
  const QString cut = DownloadRules::sanitizeFileName(cjk);
  // Each of these characters takes 3 bytes in UTF-8. With 4 bytes set aside for ".pdf", 196
  // remain: 65 characters use 195 of them, and a 66th would bring the whole name to 202 bytes.
  EXPECT_EQ(cut, QString(65, QChar(0x6587)) + QStringLiteral(".pdf"));
  EXPECT_LE(cut.toUtf8().size(), DownloadRules::kMaxNameBytes);

  // An extension of 180 units leaves no room for a base: it counts as none.
  const QString longExtension = QStringLiteral("x.") + QString(180, u'e');
  // With no extension to protect, the name is cut like any other text at 180 units, which leaves
  // "x." and 178 of the 180 letters.
  EXPECT_EQ(DownloadRules::sanitizeFileName(longExtension), longExtension.left(180));
}

// Characters outside the basic plane take two UTF-16 units, and half of such a pair is not valid
// text. A cut that would fall inside a pair has to step back by one unit, so a name may end up one
// unit shorter than the limit.
TEST_F(SanitizeFileNameTest, NeverSplitsASurrogatePair) {
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // four bytes, two units
  // 179 'a' then a pair: the cut at 180 units would fall between the halves.
  const QString name = QString(179, u'a') + face + face;
  const QString cut = DownloadRules::sanitizeFileName(name);
  // Checked apart from the full comparison below so that a split pair is reported as such: a cut
  // at exactly 180 units would leave the first half of the pair as the last unit.
  EXPECT_FALSE(cut.back().isHighSurrogate());
  EXPECT_EQ(cut, QString(179, u'a'));

  // Here the byte limit decides: 60 faces are only 120 units but 240 bytes. After ".png" takes 4
  // of the 200 bytes, 196 remain, which is exactly 49 faces of 4 bytes. The result is 200 bytes
  // long, so the limit itself is still allowed.
  const QString faces = face.repeated(60) + QStringLiteral(".png");
  const QString fit = DownloadRules::sanitizeFileName(faces);
  EXPECT_EQ(fit, face.repeated(49) + QStringLiteral(".png"));
  EXPECT_LE(fit.toUtf8().size(), DownloadRules::kMaxNameBytes);
}

// The same request is changed step by step, so each expectation also depends on the fields set
// before it. The order of preference is the suggested name, then the last segment of the URL, then
// a generated name with an ending taken from the MIME type. Whatever is chosen goes through the
// same cleaning: "../given.zip" comes out as "_given.zip".
TEST_F(SanitizeFileNameTest, StartNameFromSuggestionUrlOrType) {
  DownloadRequest request;
  request.url = QStringLiteral("https://example.com/files/Annual%20Report.pdf?x=1");
  // The query is left out and the percent-encoding decoded, so "%20" becomes a space and "?x=1"
  // does not reach the name.
  EXPECT_EQ(DownloadRules::resolveFileName(request), QStringLiteral("Annual Report.pdf"));
  request.suggestedFileName = QStringLiteral("../given.zip");
  EXPECT_EQ(DownloadRules::resolveFileName(request), QStringLiteral("_given.zip"));
  // A suggestion of blanks counts as no suggestion. Were it taken as a name, the URL and the MIME
  // type set below would not be consulted.
  request.suggestedFileName = QStringLiteral("  ");
  request.url = QStringLiteral("https://example.com/dir/");
  request.mimeType = QStringLiteral("image/png");
  EXPECT_EQ(DownloadRules::resolveFileName(request), QStringLiteral("download_1765650000000.png"));
  // The lookup of an ending for a MIME type is sensitive to case: the upper-case form matches
  // nothing, and the generated name is left without an extension.
  request.mimeType = QStringLiteral("IMAGE/PNG");
  EXPECT_EQ(DownloadRules::resolveFileName(request), QStringLiteral("download_1765650000000"));
  // A segment that decodes to a path is only a name: the separator becomes "_".
  request.url = QStringLiteral("https://example.com/a/..%2F..%2Fetc%2Fpasswd");
  // The URL is split into segments before it is decoded; decoding first would give just "passwd".
  // The last segment becomes "../../etc/passwd", loses its leading dots and has each "/" replaced.
  // The blank suggestion set earlier still applies, so the URL is used.
  EXPECT_EQ(DownloadRules::resolveFileName(request), QStringLiteral("_.._etc_passwd"));
}

// Takes full URLs as well as bare file names. The query is ignored and the ending compared without
// regard to case, so "file.PDF?x=1" is a PDF. Only the last ending counts: "archive.tar.gz" is
// gzip. An ending that is not known, here ".md", gives application/octet-stream.
TEST(DownloadRulesTest, MimeTypeByEnding) {
  const QList<std::pair<QString, QString>> cases = {
      {QStringLiteral("https://x.test/file.PDF?x=1"), QStringLiteral("application/pdf")},
      {QStringLiteral("archive.tar.gz"), QStringLiteral("application/gzip")},
      {QStringLiteral("notes.md"), QStringLiteral("application/octet-stream")},
      {QStringLiteral("photo.jpeg"), QStringLiteral("image/jpeg")},
      {QStringLiteral("book.epub"), QStringLiteral("application/epub+zip")},
      {QStringLiteral("page.html"), QStringLiteral("text/html")},
  };
  for (const auto& [name, type] : cases)
    EXPECT_EQ(DownloadRules::detectMimeType(name), type) << name.toStdString();
}

// The cases of "Test Cases for HTTP Content-Disposition header field (RFC 6266) and the Encodings
// defined in RFCs 2047, 2231 and 5987" (greenbytes.de/tech/tc2231), by their names there, with the
// name the header gives before it is made safe; none where the page says the header or the parameter
// is to be ignored. Where we read a case otherwise, the comment above it says why.
struct DispositionCase {
  const char* id;
  // Bytes rather than a QString, because some rows hold a raw \xE4 that is not valid UTF-8, and
  // choosing the decoding is part of what is tested.
  QByteArray header;
  // Holds the name before cleaning, so "/foo.html" and a leading backslash are right here. No
  // value means that the header gives no usable name, which is not the same as an empty name.
  std::optional<QString> name;
};

// Built on the first call and kept, so the returned reference stays valid. When adding rows, note
// that a \x escape takes in every hex digit after it: "\xE4.html" works because "." is not one,
// but a letter from a to f there would become part of the byte. QString compares code units, so
// "ä" and "a" followed by U+0308 are different names. With both parameters present, the extended
// one wins in either order, as attfnboth and attfnboth2 show.
const QList<DispositionCase>& tc2231Cases() {
  static const QList<DispositionCase> cases = {
      {"inlonly", "inline", std::nullopt},
      {"inlonlyquoted", "\"inline\"", std::nullopt},
      {"inlwithasciifilename", "inline; filename=\"foo.html\"", QStringLiteral("foo.html")},
      {"inlwithfnattach", "inline; filename=\"Not an attachment!\"", QStringLiteral("Not an attachment!")},
      {"inlwithasciifilenamepdf", "inline; filename=\"foo.pdf\"", QStringLiteral("foo.pdf")},
      {"attonly", "attachment", std::nullopt},
      {"attonlyquoted", "\"attachment\"", std::nullopt},
      {"attonlyucase", "ATTACHMENT", std::nullopt},
      {"attwithasciifilename", "attachment; filename=\"foo.html\"", QStringLiteral("foo.html")},
      {"attwithasciifilename25", "attachment; filename=\"0000000000111111111122222\"",
       QStringLiteral("0000000000111111111122222")},
      {"attwithasciifilename35", "attachment; filename=\"00000000001111111111222222222233333\"",
       QStringLiteral("00000000001111111111222222222233333")},
      {"attwithasciifnescapedchar", R"(attachment; filename="f\oo.html")", QStringLiteral("foo.html")},
      {"attwithasciifnescapedquote", R"(attachment; filename="\"quoting\" tested.html")",
       QStringLiteral("\"quoting\" tested.html")},
      {"attwithquotedsemicolon", "attachment; filename=\"Here's a semicolon;.html\"",
       QStringLiteral("Here's a semicolon;.html")},
      {"attwithfilenameandextparam", "attachment; foo=\"bar\"; filename=\"foo.html\"",
       QStringLiteral("foo.html")},
      {"attwithfilenameandextparamescaped", R"(attachment; foo="\"\\";filename="foo.html")",
       QStringLiteral("foo.html")},
      {"attwithasciifilenameucase", "attachment; FILENAME=\"foo.html\"", QStringLiteral("foo.html")},
      {"attwithasciifilenamenq", "attachment; filename=foo.html", QStringLiteral("foo.html")},
      {"attwithtokfncommanq", "attachment; filename=foo,bar.html", std::nullopt},
      // The page would ignore the header for its closing ";"; servers often send one, and nothing
      // follows it that could be misread.
      {"attwithasciifilenamenqs", "attachment; filename=foo.html ;", QStringLiteral("foo.html")},
      {"attemptyparam", "attachment; ;filename=foo", std::nullopt},
      {"attwithasciifilenamenqws", "attachment; filename=foo bar.html", std::nullopt},
      {"attwithfntokensq", "attachment; filename='foo.bar'", QStringLiteral("'foo.bar'")},
      {"attwithisofnplain", "attachment; filename=\"foo-\xE4.html\"", QStringLiteral("foo-ä.html")},
      // Raw bytes that decode as UTF-8 are read as UTF-8, as browsers do: servers write names that
      // way far more often than they write ISO-8859-1 that happens to look like UTF-8.
      {"attwithutf8fnplain", "attachment; filename=\"foo-\xC3\xA4.html\"", QStringLiteral("foo-ä.html")},
      {"attwithfnrawpctenca", "attachment; filename=\"foo-%41.html\"", QStringLiteral("foo-%41.html")},
      {"attwithfnusingpct", "attachment; filename=\"50%.html\"", QStringLiteral("50%.html")},
      {"attwithfnrawpctencaq", R"(attachment; filename="foo-%\41.html")", QStringLiteral("foo-%41.html")},
      {"attwithnamepct", "attachment; name=\"foo-%41.html\"", std::nullopt},
      {"attwithfilenamepctandiso", "attachment; filename=\"\xE4-%41.html\"", QStringLiteral("ä-%41.html")},
      {"attwithfnrawpctenclong", "attachment; filename=\"foo-%c3%a4-%e2%82%ac.html\"",
       QStringLiteral("foo-%c3%a4-%e2%82%ac.html")},
      {"attwithasciifilenamews1", "attachment; filename =\"foo.html\"", QStringLiteral("foo.html")},
      {"attwith2filenames", "attachment; filename=\"foo.html\"; filename=\"bar.html\"", std::nullopt},
      {"attfnbrokentoken", "attachment; filename=foo[1](2).html", std::nullopt},
      {"attfnbrokentokeniso", "attachment; filename=foo-\xE4.html", std::nullopt},
      {"attfnbrokentokenutf", "attachment; filename=foo-\xC3\xA4.html", std::nullopt},
      {"attmissingdisposition", "filename=foo.html", std::nullopt},
      {"attmissingdisposition2", "x=y; filename=foo.html", std::nullopt},
      {"attmissingdisposition3", "\"foo; filename=bar;baz\"; filename=qux", std::nullopt},
      {"attmissingdisposition4", "filename=foo.html, filename=bar.html", std::nullopt},
      {"emptydisposition", "; filename=foo.html", std::nullopt},
      {"doublecolon", ": inline; attachment; filename=foo.html", std::nullopt},
      {"attandinline", "inline; attachment; filename=foo.html", std::nullopt},
      {"attandinline2", "attachment; inline; filename=foo.html", std::nullopt},
      {"attbrokenquotedfn", "attachment; filename=\"foo.html\".txt", std::nullopt},
      {"attbrokenquotedfn2", "attachment; filename=\"bar", std::nullopt},
      {"attbrokenquotedfn3", "attachment; filename=foo\"bar;baz\"qux", std::nullopt},
      {"attmultinstances", "attachment; filename=foo.html, attachment; filename=bar.html", std::nullopt},
      {"attmissingdelim", "attachment; foo=foo filename=bar", std::nullopt},
      {"attmissingdelim2", "attachment; filename=bar foo=foo", std::nullopt},
      {"attmissingdelim3", "attachment filename=bar", std::nullopt},
      {"attreversed", "filename=foo.html; attachment", std::nullopt},
      {"attconfusedparam", "attachment; xfilename=foo.html", std::nullopt},
      {"attabspath", "attachment; filename=\"/foo.html\"", QStringLiteral("/foo.html")},
      {"attabspathwin", R"(attachment; filename="\\foo.html")", QStringLiteral("\\foo.html")},
      {"attcdate", "attachment; creation-date=\"Wed, 12 Feb 1997 16:29:51 -0500\"", std::nullopt},
      {"attmdate", "attachment; modification-date=\"Wed, 12 Feb 1997 16:29:51 -0500\"", std::nullopt},
      {"dispext", "foobar", std::nullopt},
      {"dispextbadfn", "attachment; example=\"filename=example.txt\"", std::nullopt},
      {"attwithisofn2231iso", "attachment; filename*=iso-8859-1''foo-%E4.html", QStringLiteral("foo-ä.html")},
      {"attwithfn2231utf8", "attachment; filename*=UTF-8''foo-%c3%a4-%e2%82%ac.html",
       QStringLiteral("foo-ä-€.html")},
      {"attwithfn2231noc", "attachment; filename*=''foo-%c3%a4-%e2%82%ac.html", std::nullopt},
      // Linux keeps a name's characters as they come; composing them is for systems that prefer it.
      {"attwithfn2231utf8comp", "attachment; filename*=UTF-8''foo-a%cc%88.html",
       QStringLiteral("foo-a\u0308.html")},
      {"attwithfn2231utf8-bad", "attachment; filename*=iso-8859-1''foo-%c3%a4-%e2%82%ac.html", std::nullopt},
      {"attwithfn2231iso-bad", "attachment; filename*=utf-8''foo-%E4.html", std::nullopt},
      {"attwithfn2231ws1", "attachment; filename *=UTF-8''foo-%c3%a4.html", std::nullopt},
      {"attwithfn2231ws2", "attachment; filename*= UTF-8''foo-%c3%a4.html", QStringLiteral("foo-ä.html")},
      {"attwithfn2231ws3", "attachment; filename* =UTF-8''foo-%c3%a4.html", QStringLiteral("foo-ä.html")},
      {"attwithfn2231quot", "attachment; filename*=\"UTF-8''foo-%c3%a4.html\"", std::nullopt},
      {"attwithfn2231quot2", "attachment; filename*=\"foo%20bar.html\"", std::nullopt},
      {"attwithfn2231singleqmissing", "attachment; filename*=UTF-8'foo-%c3%a4.html", std::nullopt},
      {"attwithfn2231nbadpct1", "attachment; filename*=UTF-8''foo%", std::nullopt},
      {"attwithfn2231nbadpct2", "attachment; filename*=UTF-8''f%oo.html", std::nullopt},
      {"attwithfn2231dpct", "attachment; filename*=UTF-8''A-%2541.html", QStringLiteral("A-%41.html")},
      {"attwithfn2231abspathdisguised", "attachment; filename*=UTF-8''%5cfoo.html",
       QStringLiteral("\\foo.html")},
      {"attfnboth", "attachment; filename=\"foo-ae.html\"; filename*=UTF-8''foo-%c3%a4.html",
       QStringLiteral("foo-ä.html")},
      {"attfnboth2", "attachment; filename*=UTF-8''foo-%c3%a4.html; filename=\"foo-ae.html\"",
       QStringLiteral("foo-ä.html")},
      // Continuations are not read: "filename*0*" is an unknown parameter.
      {"attfnboth3",
       "attachment; filename*0*=ISO-8859-15''euro-sign%3d%a4; filename*=ISO-8859-1''currency-sign%3d%a4",
       QStringLiteral("currency-sign=¤")},
      {"attnewandfn", "attachment; foobar=x; filename=\"foo.html\"", QStringLiteral("foo.html")},
      {"attrfc2047token", "attachment; filename==?ISO-8859-1?Q?foo-=E4.html?=", std::nullopt},
      {"attrfc2047quoted", "attachment; filename=\"=?ISO-8859-1?Q?foo-=E4.html?=\"",
       QStringLiteral("=?ISO-8859-1?Q?foo-=E4.html?=")},
  };
  return cases;
}

TEST(DownloadRulesTest, ContentDispositionNamesAsThePublicCasesRead) {
  for (const DispositionCase& c : tc2231Cases()) {
    // Compares two optionals, so a parser that returned an empty string where no name is expected
    // would fail.
    EXPECT_EQ(DownloadRules::fileNameFromContentDisposition(c.header), c.name) << c.id;
  }
}

TEST(DownloadRulesTest, ContentDispositionNamesServersSend) {
  // Traced on the first fallback row: "%ZZ" is not a hex pair, so the whole extended value is
  // dropped and filename="fallback.bin" is used. A charset that is not accepted, here
  // windows-1252, has the same effect, while a language tag such as 'de' is skipped. Without a
  // plain parameter to fall back on, a bad extended value gives no name, as in the "two*.txt" row.
  // Inside quotes a tab is accepted, but a bell character discards the name.
  const QList<std::pair<QByteArray, std::optional<QString>>> cases = {
      {"attachment; filename*=UTF-8''na%C3%AFve%20file.txt", QStringLiteral("naïve file.txt")},
      {"attachment; filename=\"a b.pdf\"", QStringLiteral("a b.pdf")},
      {"attachment; filename=plain.zip; size=3", QStringLiteral("plain.zip")},
      {"attachment; FILENAME = \"Up.PDF\"", QStringLiteral("Up.PDF")},
      {"  attachment;filename=\"tight.txt\";  ", QStringLiteral("tight.txt")},
      // A broken or empty extended value falls back to the plain one.
      {"attachment; filename*=UTF-8''bad%ZZ; filename=\"fallback.bin\"", QStringLiteral("fallback.bin")},
      {"attachment; filename*=UTF-8''; filename=\"fallback.bin\"", QStringLiteral("fallback.bin")},
      {"attachment; filename*=windows-1252''caf%E9.txt; filename=cafe.txt", QStringLiteral("cafe.txt")},
      {"attachment; filename*=iso-8859-1'de'foo-%E4.html", QStringLiteral("foo-ä.html")},
      {"attachment; filename*=UTF-8''two*.txt", std::nullopt},
      {"attachment; filename*=UTF-8''it's.txt", std::nullopt},
      {"attachment; filename=\"\"", std::nullopt},
      {"attachment; filename=\"tab\tinside.txt\"", QStringLiteral("tab\tinside.txt")},
      {"attachment; filename=\"bell\x07.txt\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [value, name] : cases) {
    EXPECT_EQ(DownloadRules::fileNameFromContentDisposition(value), name) << value.toStdString();
  }
  // A response without the header is passed as nullopt and gives the same result as the empty
  // header in the table.
  EXPECT_EQ(DownloadRules::fileNameFromContentDisposition(std::nullopt), std::nullopt);
}

// What a hostile server names its file is written only in its safe form.
TEST_F(SanitizeFileNameTest, ServerNamesAreWrittenInTheirSafeForm) {
  // Decoding can bring in characters that the parser refuses in raw form: "%0A", "%0D" and "%1B"
  // come through as a line feed, a carriage return and an escape. The parsed name must therefore
  // not be written before cleaning. For that row each of the three becomes "_", while "[2J" is
  // ordinary text and stays.
  const QList<std::pair<QByteArray, QString>> cases = {
      {R"(attachment; filename="\"quoting\" tested.html")", QStringLiteral("_quoting_ tested.html")},
      {"attachment; filename=\"../../etc/passwd\"", QStringLiteral("_.._etc_passwd")},
      {"attachment; filename*=UTF-8''..%2F..%2F.bashrc", QStringLiteral("_.._.bashrc")},
      {"attachment; filename=\".hidden\"", QStringLiteral("hidden")},
      {"attachment; filename*=UTF-8''photo%E2%80%AEgnp.sh", QStringLiteral("photo_gnp.sh")},
      {"attachment; filename*=UTF-8''two%0Alines%0D%1B%5B2J.txt", QStringLiteral("two_lines__[2J.txt")},
      {"attachment; filename*=UTF-8''a%E2%80%8Bb.exe", QStringLiteral("a_b.exe")},
      {"attachment; filename*=UTF-8''%E2%81%A0.hidden", QStringLiteral("_.hidden")},
      {"attachment; filename*=UTF-8''docs%E2%81%84invoice.pdf", QStringLiteral("docs_invoice.pdf")},
      {"attachment; filename*=iso-8859-1''x%7F%A0y.txt", QStringLiteral("x_\u00A0y.txt")},
      {"attachment; filename=\"raw\xC2\x85line.txt\"", QStringLiteral("raw_line.txt")},
  };
  for (const auto& [header, written] : cases) {
    const std::optional<QString> name = DownloadRules::fileNameFromContentDisposition(header);
    // ASSERT rather than EXPECT, because the next line dereferences the optional, which is
    // undefined when it is empty. A failure here ends the test, so later rows are not checked.
    ASSERT_TRUE(name) << header.toStdString();
    EXPECT_EQ(DownloadRules::sanitizeFileName(*name), written) << header.toStdString();
  }
}

TEST(DownloadRulesTest, RefererForDownloads) {
  struct Case {
    const char* page;
    const char* download;
    std::optional<QString> referer;
  };
  const QList<Case> cases = {
      {"https://shop.test/a/b?q=1#frag", "https://shop.test/file.pdf",
       QStringLiteral("https://shop.test/a/b?q=1")},
      {"https://shop.test/a?q=1", "https://cdn.test/file.pdf", QStringLiteral("https://shop.test/")},
      {"https://shop.test/a", "http://shop.test/file.pdf", std::nullopt},
      {"https://user:pw@shop.test/a", "https://shop.test/file.pdf", std::nullopt},
      {"http://shop.test:8080/a", "https://cdn.test/f", QStringLiteral("http://shop.test:8080/")},
      {"ftp://shop.test/a", "https://cdn.test/f", std::nullopt},
      {"", "https://cdn.test/f", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DownloadRules::downloadReferrer(QString::fromLatin1(c.page), QString::fromLatin1(c.download)),
              c.referer)
        << c.page << " -> " << c.download;
  }
}

// Decided from the URL alone, before any response. The ending is matched on the path without
// regard to case. Query parameters count only with certain values: "dl=1" does, "dl=true" does
// not. The response-content-disposition value is decoded first and its "Attachment" matched
// despite the capital. Schemes other than http and https are refused even where the address
// mentions a PDF, as in the data: and ftp: rows.
TEST(DownloadRulesTest, WhichLinksAreDownloads) {
  const QList<std::pair<const char*, bool>> cases = {
      {"https://x.test/report.pdf", true},
      {"https://x.test/REPORT.PDF", true},
      {"https://x.test/page.php?download=1", false},
      {"https://x.test/get?dl=1", true},
      {"https://x.test/get?dl=true", false},
      {"https://x.test/get?download=yes", true},
      {"https://x.test/get?export=download", true},
      {"https://x.test/get?action=download", true},
      {"https://x.test/get?response-content-disposition=Attachment%3B%20filename%3Dx", true},
      {"https://x.test/pic.png", false},
      {"https://x.test/setup.exe.md5", true},
      {"blob:https://x.test/5f0c", false},
      {"data:application/pdf;base64,AAAA", false},
      {"ftp://x.test/file.pdf", false},
      {"https://x.test/", false},
  };
  for (const auto& [url, download] : cases) {
    EXPECT_EQ(DownloadRules::shouldInterceptNavigation(QString::fromLatin1(url)), download) << url;
  }
}

// The source a download question names is the host as the address field shows it: a look-alike name in its
// xn-- form, never the letters it imitates.
TEST(DownloadRulesTest, TheSourceIsTheHostAsTheAddressFieldShowsIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://www.xn--btwarden-tkb.com:8731/v/setup.exe", "xn--btwarden-tkb.com"},
      {"https://www.аррӏе.com/a.exe", "xn--80ak6aa92e.com"},
      {"https://paypal.www.com/a.exe", "paypal.www.com"},
      {"https://a.test/a.exe", "a.test"},
      {"not an address", "not an address"},
  };
  for (const auto& [url, source] : cases) {
    // fromUtf8 and not fromLatin1 as in the tables above, because one row holds Cyrillic letters
    // that Latin-1 would turn into other characters.
    EXPECT_EQ(DownloadRules::domainOf(QString::fromUtf8(url)), QString::fromUtf8(source)) << url;
  }
}

// A name typed for a rename is accepted or refused, not repaired as in sanitizeFileName. Device
// names that Windows reserves are matched without regard to case on the part before the first dot:
// "lpt9.tar.gz" is refused, while "console.txt" only begins like one and passes. Length is counted
// in UTF-8 bytes up to 255: 127 letters of 2 bytes and one "a" make 255 and pass, 128 such letters
// make 256 and fail.
TEST(DownloadRulesTest, RenameNames) {
  const QList<std::pair<QString, bool>> cases = {
      {QStringLiteral("summary.pdf"), true}, {QStringLiteral("CON"), false},
      {QStringLiteral("con.txt"), false},    {QStringLiteral("lpt9.tar.gz"), false},
      {QStringLiteral("console.txt"), true}, {QStringLiteral("a:b"), false},
      {QStringLiteral("dot."), false},       {QStringLiteral(".."), false},
      {QStringLiteral(""), false},           {QStringLiteral("tab\there"), false},
      {QStringLiteral("del\u007f"), false},  {QString(255, u'a'), true},
      {QString(256, u'a'), false},           {QString(127, QChar(0x00E9)) + u'a', true},  // 255 bytes
      {QString(128, QChar(0x00E9)), false},                                               // 256 bytes
  };
  for (const auto& [name, valid] : cases)
    EXPECT_EQ(DownloadRules::validRename(name), valid) << name.toStdString();
}

class ResolveDirectoryTest : public test::TempDirTest {
 protected:
  // Runs the task that resolveDirectory returns to its end, so the tests can compare plain
  // strings. An exception from the task comes out of this call, which the last test relies on.
  QString resolve(const QString& setting, bool isPrivate = false) {
    return test::runTask(DownloadRules::resolveDirectory(setting, isPrivate));
  }
};

// The setting is either a folder name below the downloads root or an absolute path. A name is
// trimmed and its forbidden characters are deleted, not replaced by "_" as in file names: " Wo:rk*
// " becomes "Work". When no usable name is left, as with ".." or an empty setting, "Downloads" is
// used, hence the doubled "Downloads/Downloads".
TEST_F(ResolveDirectoryTest, FoldersUnderTheDownloadsRoot) {
  const QString root = path(QStringLiteral("Downloads"));
  varnel::platform::FakeKnownFolders folders(root, path(QStringLiteral("Documents")));
  // Must come after the fake folders it refers to, so that it is undone before they are destroyed
  // at the end of the test.
  varnel::platform::KnownFoldersOverride use(folders);

  EXPECT_EQ(resolve(QStringLiteral("Downloads")), root + QStringLiteral("/Downloads"));
  EXPECT_EQ(resolve(QStringLiteral(" Wo:rk* ")), root + QStringLiteral("/Work"));
  EXPECT_EQ(resolve(QStringLiteral("..")), root + QStringLiteral("/Downloads"));
  EXPECT_EQ(resolve(QString()), root + QStringLiteral("/Downloads"));
  // The test does not create this folder itself, so its presence shows that resolving a setting
  // also makes the folder. The same holds for the absolute path below, including its missing
  // parent "elsewhere".
  EXPECT_TRUE(QDir(root + QStringLiteral("/Work")).exists());

  const QString absolute = path(QStringLiteral("elsewhere/deep"));
  EXPECT_EQ(resolve(absolute), absolute);
  EXPECT_TRUE(QDir(absolute).exists());
  // A private download ignores the setting, even a usable absolute one, and goes to "Private"
  // below the root.
  EXPECT_EQ(resolve(absolute, true), root + QStringLiteral("/Private"));
}

TEST_F(ResolveDirectoryTest, UnusableAbsoluteFolderFallsBackUnderTheRoot) {
  const QString root = path(QStringLiteral("Downloads"));
  varnel::platform::FakeKnownFolders folders(root, std::nullopt);
  varnel::platform::KnownFoldersOverride use(folders);
  // A regular file sits where the setting needs a folder, so "file/sub" cannot be created. The
  // ASSERT matters: without the file the folder could be made, and the fallback would not be
  // reached.
  QFile blocker(path(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The refused path is then treated as a folder name, which loses its slashes: "/tmp/t1/file/sub"
  // would become "tmpt1filesub" below the root. The expected value removes slashes only, so it
  // relies on the temporary path holding no other character that folder names lose, such as ":".
  EXPECT_EQ(resolve(path(QStringLiteral("file/sub"))),
            root + u'/' + path(QStringLiteral("file/sub")).remove(u'/'));
}

TEST_F(ResolveDirectoryTest, DocumentsWhenThereIsNoDownloadsFolderAndAFailureOtherwise) {
  varnel::platform::FakeKnownFolders documentsOnly(std::nullopt, path(QStringLiteral("Documents")));
  {
    // The inner block ends this override before the next one is installed, so the two do not
    // overlap.
    varnel::platform::KnownFoldersOverride use(documentsOnly);
    EXPECT_EQ(resolve(QStringLiteral("Work")), path(QStringLiteral("Documents/Work")));
  }
  varnel::platform::FakeKnownFolders none(std::nullopt, std::nullopt);
  varnel::platform::KnownFoldersOverride use(none);
  // With neither a downloads nor a documents folder there is no root to build on. The caller gets
  // a DownloadFileError instead of an empty path, and has to be ready for it.
  EXPECT_THROW(resolve(QStringLiteral("Work")), DownloadFileError);
}

}  // namespace
