/*
 * Pins down how a download is judged from its name, its declared type and its first bytes.
 * riskyName goes by name and type alone, before there is content; assess adds the header and
 * returns a detected type and a warning; runsCode answers only whether the file counts as a
 * program, and headerDecides whether the bytes so far are enough to tell. Tables drive the first
 * three, and single tests cover partial headers, the limit on the bytes looked at, malformed text
 * and the platform's capabilities.
 */
#include "varnel/security/download_safety.h"

#include "print_qstring.h"
#include "varnel/security/download_capabilities.h"

#include <gtest/gtest.h>

namespace varnel::security {
namespace {

// The warnings are compared whole, and assess returns one at most. A mismatch goes before running
// code: an ELF header under song.pdf gives this text. Running code in turn goes before the archive
// note: letter.docm with a ZIP header gives kRunsCode, while letter.docx gives kArchive.
const char* const kMismatch =
    "The file header does not match its name or declared type. No malware scan was performed.";
const char* const kRunsCode =
    "This file may run code, install software or contain macros. No malware scan was performed.";
const char* const kArchive = "Archive contents were not inspected or scanned.";

struct NameCase {
  const char16_t* name;
  // nullopt stands for a download that came without a declared type.
  std::optional<const char*> mimeType;
  bool risky;
};

class RiskyNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RiskyNameTest, Table) {
  const NameCase& c = GetParam();
  // The optional is spelled out because a bare QString and std::nullopt have no common type for
  // the conditional operator.
  const std::optional<QString> mime =
      c.mimeType ? std::optional<QString>(QString::fromUtf8(*c.mimeType)) : std::nullopt;
  EXPECT_EQ(DownloadSafety::riskyName(QString::fromUtf16(c.name), mime), c.risky)
      << QString::fromUtf16(c.name).toStdString();
}

// Only the last extension counts, in any letter case: Setup.EXE is risky, notes.exe.txt is not,
// and a bare "exe" is a name without an extension. A listed type is enough by itself, as with
// "report" sent as application/vnd.flatpak.ref. Types are compared without outer spaces, capitals
// or parameters, so "Application/X-MsDownload; charset=binary" still matches. The unclear type
// application/octet-stream leaves data.csv alone, since its extension is known, but makes "tool"
// risky.
INSTANTIATE_TEST_SUITE_P(
    Table, RiskyNameTest,
    ::testing::Values(
        NameCase{u"Setup.EXE", std::nullopt, true}, NameCase{u"report.pdf", std::nullopt, false},
        NameCase{u"macro.docm", std::nullopt, true}, NameCase{u"letter.docx", std::nullopt, false},
        NameCase{u"archive.tar.gz", std::nullopt, false}, NameCase{u"script.PS1", std::nullopt, true},
        NameCase{u"exe", "text/plain", false}, NameCase{u"notes.exe.txt", std::nullopt, false},
        NameCase{u"run.exe ", "text/plain", false},
        // The Linux part of the list.
        NameCase{u"firefox.desktop", std::nullopt, true},
        NameCase{u"Tool-x86_64.AppImage", std::nullopt, true},
        NameCase{u"driver-installer.run", std::nullopt, true}, NameCase{u"install.sh", std::nullopt, true},
        NameCase{u"desktop", "text/plain", false},
        // What else runs or installs software here: shell scripts, software-centre references, and a
        // file without an extension that the server cannot name a type for, as executables come.
        NameCase{u"setup.flatpakref", std::nullopt, true}, NameCase{u"tool.snap", std::nullopt, true},
        NameCase{u"env.ZSH", std::nullopt, true}, NameCase{u"firmware-update.bin", std::nullopt, true},
        NameCase{u"app.flatpak", std::nullopt, true},
        NameCase{u"report", "application/vnd.flatpak.ref", true},
        NameCase{u"tool", "application/x-pie-executable", true},
        NameCase{u"tool", "application/octet-stream", true}, NameCase{u"tool", std::nullopt, true},
        NameCase{u"tool.", std::nullopt, true}, NameCase{u"README", "text/plain", false},
        NameCase{u"data.csv", "application/octet-stream", false},
        NameCase{u"backup.tar.gz", "application/octet-stream", false},
        // Servers send executables under many types. Without an extension the type database knows (a
        // dot in a version number is none), only a harmless document or media type keeps a name from
        // counting as a program.
        NameCase{u"setup", "binary/octet-stream", true},
        NameCase{u"setup", "application/force-download", true},
        NameCase{u"setup", "application/vnd.microsoft.portable-executable", true},
        NameCase{u"geckodriver-v0.34.0-linux64", "application/octet-stream", true},
        NameCase{u"setup.v2", "application/zip", true}, NameCase{u"notes", "text/x-python", true},
        NameCase{u"update", "text/x-sh", true}, NameCase{u"update", "text/x-unheard-of", true},
        NameCase{u"notes", "text/html; charset=utf-8", false}, NameCase{u"clip", "video/mp4", false},
        NameCase{u"photo", "image/png", false},
        NameCase{u"letter", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", false},
        NameCase{u"statement", "application/pdf", false},
        // Python's runnable files besides scripts.
        NameCase{u"tool.pyz", "application/zip", true}, NameCase{u"tool.PYZW", std::nullopt, true},
        NameCase{u"gui.pyw", std::nullopt, true}, NameCase{u"module.pyc", std::nullopt, true},
        NameCase{u"module.pyo", std::nullopt, true},
        NameCase{u"download", "Application/X-MsDownload; charset=binary", true},
        NameCase{u"download", " text/javascript ", true},
        NameCase{u"download", "application/x-shellscript", true},
        NameCase{u"download", "application/x-desktop", true},
        NameCase{u"download", "application/vnd.appimage", true},
        NameCase{u"download", "application/pdf", false}, NameCase{u"download", "", true}));

struct AssessCase {
  const char16_t* name;
  std::optional<const char*> mimeType;
  QByteArray head;
  bool risky;
  // nullopt means that no header was recognised, which is no verdict by itself: notes.txt with
  // plain words is fine, while photo.png with plain words is a mismatch.
  std::optional<const char*> type;
  std::optional<const char*> warning;
};

class AssessTest : public ::testing::TestWithParam<AssessCase> {};

TEST_P(AssessTest, Table) {
  const AssessCase& c = GetParam();
  const std::optional<QString> mime =
      c.mimeType ? std::optional<QString>(QString::fromUtf8(*c.mimeType)) : std::nullopt;
  const DownloadSafetyAssessment result = DownloadSafety::assess(mime, QString::fromUtf16(c.name), c.head);
  // The rows run under numbered test names, so the file name in the message is what identifies a
  // failing one.
  const std::string label = QString::fromUtf16(c.name).toStdString();
  EXPECT_EQ(result.risky, c.risky) << label;
  EXPECT_EQ(result.detectedType, c.type ? std::optional<QString>(QString::fromUtf8(*c.type)) : std::nullopt)
      << label;
  EXPECT_EQ(result.warning, c.warning ? std::optional<QString>(QString::fromUtf8(*c.warning)) : std::nullopt)
      << label;
}

// Builds headers that hold zero bytes. A QByteArray made from a string literal ends at the first
// zero, which would cut them short without any error.
QByteArray bytes(std::initializer_list<unsigned char> list) {
  QByteArray out;
  for (unsigned char b : list) out.append(static_cast<char>(b));
  return out;
}

const QByteArray kPng = bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13});
// Paired with a declared image/png, so that a header which is recognised contradicts the declared
// type.
const QByteArray kJpeg = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16});
const QByteArray kZip = bytes({0x50, 0x4B, 0x03, 0x04, 20, 0});
// The same bytes bring different warnings depending on the name: kMismatch under song.pdf,
// kRunsCode under song.mp3. The file is risky in both cases.
const QByteArray kElf = bytes({0x7F, 0x45, 0x4C, 0x46, 2, 1, 1});

// An extension such as .png or .pdf requires its signature, so "hello there" in photo.png is a
// mismatch, and so is the cut-off "%PD" in short.pdf. A declared type alone objects only to a
// different header that is recognised: "photo" sent as image/png passes with "no signature". An
// empty head contradicts nothing. U+202E makes the text after it display from right to left, so
// "gnp.txt" reads as "txt.png"; such a name is risky whatever the content. Leading blanks, a byte
// order mark and letter case do not hide HTML or script tags.
INSTANTIATE_TEST_SUITE_P(
    Table, AssessTest,
    ::testing::Values(
        AssessCase{u"report.pdf", "application/pdf", "%PDF-1.7\n", false, "PDF", std::nullopt},
        AssessCase{u"report.pdf", std::nullopt, bytes({0x4D, 0x5A, 0x90, 0}), true, "Windows executable",
                   kMismatch},
        AssessCase{u"photo.png", std::nullopt, "hello there", true, std::nullopt, kMismatch},
        AssessCase{u"photo.png", std::nullopt, QByteArray(), false, std::nullopt, std::nullopt},
        AssessCase{u"photo", "image/png", kJpeg, true, "JPEG", kMismatch},
        AssessCase{u"photo", "image/png", "no signature", false, std::nullopt, std::nullopt},
        AssessCase{u"photo.PNG", "image/png; q=1", kPng, false, "PNG", std::nullopt},
        AssessCase{u"letter.docx", std::nullopt, kZip, false, "ZIP container", kArchive},
        AssessCase{u"letter.docm", std::nullopt, kZip, true, "ZIP container", kRunsCode},
        AssessCase{u"backup.tar.gz", std::nullopt, bytes({0x1F, 0x8B, 8}), false, "GZIP", kArchive},
        AssessCase{u"files.rar", std::nullopt, "Rar!\x1A\x07", false, "Archive", kArchive},
        AssessCase{u"anim.gif", std::nullopt, "GIF89a....", false, "GIF", std::nullopt},
        AssessCase{u"invoice\u202Efdp.exe", std::nullopt, bytes({0x4D, 0x5A}), true, "Windows executable",
                   kRunsCode},
        AssessCase{u"invoice\u202Egnp.txt", std::nullopt, "text", true, std::nullopt, kRunsCode},
        AssessCase{u"page.txt", "text/plain", " \n\t<SCRIPT>alert(1)</script>", true, "Script", kRunsCode},
        AssessCase{u"page.html", "text/html", "\xEF\xBB\xBF<!DOCTYPE html><html>", false, "HTML",
                   std::nullopt},
        AssessCase{u"page.html", "text/html", "  <Html lang=en>", false, "HTML", std::nullopt},
        AssessCase{u"notes.txt", std::nullopt, "plain notes", false, std::nullopt, std::nullopt},
        // What runs code on Linux, whatever the name says.
        AssessCase{u"readme.txt", std::nullopt, "#!/bin/sh\nrm -rf ~\n", true, "Script", kRunsCode},
        AssessCase{u"song.mp3", std::nullopt, kElf, true, "ELF executable", kRunsCode},
        AssessCase{u"song.pdf", std::nullopt, kElf, true, "ELF executable", kMismatch},
        AssessCase{u"Launcher.desktop", std::nullopt, "[Desktop Entry]\nExec=sh", true, std::nullopt,
                   kRunsCode},
        AssessCase{u"Tool.AppImage", std::nullopt, kElf, true, "ELF executable", kRunsCode},
        AssessCase{u"short.pdf", std::nullopt, "%PD", true, std::nullopt, kMismatch}));

struct RunsCase {
  const char16_t* name;
  std::optional<const char*> mimeType;
  QByteArray head;
  // Can be false where riskyName says true: "tool" sent as application/octet-stream is risky by
  // name, yet with the head "plain" it is no program.
  bool runs;
};

class RunsCodeTest : public ::testing::TestWithParam<RunsCase> {};

// Once its first bytes are there, a file whose type the lists do not name counts as a program only when
// those bytes are one: a ".bin" or a name without an extension as much as a ".pdf".
TEST_P(RunsCodeTest, Table) {
  const RunsCase& c = GetParam();
  const std::optional<QString> mime =
      c.mimeType ? std::optional<QString>(QString::fromUtf8(*c.mimeType)) : std::nullopt;
  EXPECT_EQ(DownloadSafety::runsCode(QString::fromUtf16(c.name), mime, c.head), c.runs)
      << QString::fromUtf16(c.name).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunsCodeTest,
    ::testing::Values(RunsCase{u"install.sh", std::nullopt, "echo hi", true},
                      RunsCase{u"Setup.EXE", std::nullopt, QByteArray(), true},
                      RunsCase{u"download", "application/x-sh", "echo hi", true},
                      RunsCase{u"firmware.bin", "application/octet-stream", kElf, true},
                      RunsCase{u"firmware.bin", "application/octet-stream", "#!/bin/sh\n", true},
                      RunsCase{u"firmware.bin", "application/octet-stream", QByteArray(64, '\0'), false},
                      RunsCase{u"firmware.bin", std::nullopt, QByteArray(), false},
                      RunsCase{u"tool", "application/octet-stream", kElf, true},
                      RunsCase{u"tool", "application/octet-stream", "plain", false},
                      RunsCase{u"report.pdf", "application/pdf", "%PDF-1.7", false},
                      RunsCase{u"report.pdf", "application/pdf", kElf, true},
                      // Every header the sniffing table counts as running code, whatever the name.
                      RunsCase{u"data.bin", std::nullopt, bytes({0x4D, 0x5A, 0x90, 0}), true},
                      RunsCase{u"report.pdf", std::nullopt, bytes({0x4D, 0x5A, 0x90, 0}), true},
                      RunsCase{u"data.bin", std::nullopt, bytes({0xCF, 0xFA, 0xED, 0xFE, 7}), true},
                      RunsCase{u"data.bin", std::nullopt, bytes({0xCA, 0xFE, 0xBA, 0xBE, 0}), true},
                      RunsCase{u"data.bin", std::nullopt, bytes({0x1F, 0x8B, 8, 0}), false},
                      RunsCase{u"notes.txt", std::nullopt, " #!/bin/sh", false}));

// The first bytes of a file still arriving settle whether it is a program as soon as they begin with a
// program's header or could no longer begin one.
TEST(DownloadSafetyTest, AFewFirstBytesDecideOnceNoProgramsHeaderCanStillFollow) {
  const struct {
    QByteArray head;
    // True means that more bytes cannot change the answer, not that the file is a program: "MZ"
    // and "a" both decide, in opposite ways. A lone 0x7F stays open because the rest of an ELF
    // header may follow, but 0x7F 0x00 is settled, since no program's header goes on like that.
    bool decides;
  } cases[] = {
      {QByteArray(), false},
      {bytes({0x7F}), false},
      {bytes({0x7F, 0x45, 0x4C}), false},
      {bytes({0x7F, 0x45, 0x4C, 0x46}), true},
      {"#", false},
      {"#!", true},
      {"M", false},
      {"MZ", true},
      {bytes({0xCA, 0xFE}), false},
      {bytes({0x7F, 0x00}), true},
      {"%PDF", true},
      {"a", true},
      {QByteArray(16, 'z'), true},
  };
  for (const auto& c : cases) {
    // Shown as hex because several heads hold unprintable bytes or none.
    EXPECT_EQ(DownloadSafety::headerDecides(c.head), c.decides) << c.head.toHex().toStdString();
  }
}

TEST(DownloadSafetyTest, LooksOnlyAtTheFirst4096Bytes) {
  // With 4096 blanks in front, the tag starts at offset 4096, the first byte that is not looked
  // at. The name a.txt raises no suspicion itself, so the result rests on the bytes alone.
  QByteArray late(DownloadSafety::kHeadSize, ' ');
  late.append("<script>");
  const DownloadSafetyAssessment beyond = DownloadSafety::assess(std::nullopt, QStringLiteral("a.txt"), late);
  EXPECT_FALSE(beyond.risky);
  EXPECT_FALSE(beyond.detectedType.has_value());

  // The tag is 8 bytes long, so after 4088 blanks it ends exactly on the last byte looked at. This
  // also needs leading blanks to be skipped however many there are. An edit to the tag has to
  // change the 8 as well.
  QByteArray within(DownloadSafety::kHeadSize - 8, ' ');
  within.append("<script>");
  EXPECT_EQ(DownloadSafety::assess(std::nullopt, QStringLiteral("a.txt"), within).detectedType,
            QStringLiteral("Script"));
}

TEST(DownloadSafetyTest, MalformedTextInTheHeaderIsTolerated) {
  // 0xC3 0x28 is a broken UTF-8 sequence and 0xFF never occurs in UTF-8. Such bytes must neither
  // fail the check nor make the file risky, and the "<h" after them is too little to count as
  // HTML.
  const DownloadSafetyAssessment result =
      DownloadSafety::assess(std::nullopt, QStringLiteral("a.txt"), bytes({0xC3, 0x28, 0xFF, '<', 'h'}));
  EXPECT_FALSE(result.risky);
  EXPECT_FALSE(result.detectedType.has_value());
}

TEST(DownloadCapabilitiesTest, PlatformFlags) {
  // detect() takes no arguments, so these are the fixed answers for the platform the tests run on.
  const DownloadCapabilities capabilities = DownloadCapabilities::detect();
  EXPECT_TRUE(capabilities.canPauseAndResume);
  EXPECT_TRUE(capabilities.canOpenFiles);
  EXPECT_FALSE(capabilities.canTransferInBackground);
}

}  // namespace
}  // namespace varnel::security
