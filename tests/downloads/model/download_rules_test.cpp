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

class FixedClock {
 protected:
  foundation::FakeClock clock_{foundation::Time::fromMillisecondsSinceEpoch(kNowMs)};
  foundation::ClockOverride clockOverride_{clock_};
};

class SanitizeFileNameTest : public ::testing::Test, protected FixedClock {};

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
      {QStringLiteral(" \t "), QStringLiteral(" _ ")},
      {QStringLiteral("name. "), QStringLiteral("name. ")},
      {QStringLiteral("CON"), QStringLiteral("CON")},
      {QStringLiteral("inner..dots.tar.gz"), QStringLiteral("inner..dots.tar.gz")},
      // What a hostile page or server names its files: the name shown is the name written, with its
      // real extension, on one line, with nothing a terminal or the screen would act on.
      {QStringLiteral("photo\u202Egnp.sh"), QStringLiteral("photo_gnp.sh")},
      {QStringLiteral("\u202Dleft\u2066iso\u2069\u200F.txt"), QStringLiteral("_left_iso__.txt")},
      {QStringLiteral("a\u061Cb\u200Ec.pdf"), QStringLiteral("a_b_c.pdf")},
      {QStringLiteral("two\nlines\r.txt"), QStringLiteral("two_lines_.txt")},
      {QStringLiteral("next\u0085line\u2028and\u2029para.txt"), QStringLiteral("next_line_and_para.txt")},
      {QStringLiteral("\u001B[31mred\u007F\u009B.txt"), QStringLiteral("_[31mred__.txt")},
      {QStringLiteral("nul") + QChar(0) + QStringLiteral("byte.bin"), QStringLiteral("nul_byte.bin")},
      {QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
      {QStringLiteral("caf\u00E9 \u6587\u4EF6 \U0001F600.png"),
       QStringLiteral("caf\u00E9 \u6587\u4EF6 \U0001F600.png")},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadRules::sanitizeFileName(c.in), c.out) << c.in.toStdString();
}

TEST_F(SanitizeFileNameTest, LongNamesKeepTheirExtensionWithinUnitsAndBytes) {
  const QString ascii = QString(196, u'a') + QStringLiteral(".pdf");
  EXPECT_EQ(DownloadRules::sanitizeFileName(ascii), QString(176, u'a') + QStringLiteral(".pdf"));
  EXPECT_EQ(DownloadRules::sanitizeFileName(QString(200, u'a')), QString(180, u'a'));
  EXPECT_EQ(DownloadRules::sanitizeFileName(QStringLiteral(".") + QString(199, u'b')), QString(180, u'b'));

  // 150 CJK characters fit 180 units but not 200 bytes: 65 of them (195 bytes) stay, then ".pdf".
  const QString cjk = QString(150, QChar(0x6587)) + QStringLiteral(".pdf");
  const QString cut = DownloadRules::sanitizeFileName(cjk);
  EXPECT_EQ(cut, QString(65, QChar(0x6587)) + QStringLiteral(".pdf"));
  EXPECT_LE(cut.toUtf8().size(), DownloadRules::kMaxNameBytes);

  // An extension of 180 units leaves no room for a base: it counts as none.
  const QString longExtension = QStringLiteral("x.") + QString(180, u'e');
  EXPECT_EQ(DownloadRules::sanitizeFileName(longExtension), longExtension.left(180));
}

TEST_F(SanitizeFileNameTest, NeverSplitsASurrogatePair) {
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // four bytes, two units
  // 179 'a' then a pair: the cut at 180 units would fall between the halves.
  const QString name = QString(179, u'a') + face + face;
  const QString cut = DownloadRules::sanitizeFileName(name);
  EXPECT_FALSE(cut.back().isHighSurrogate());
  EXPECT_EQ(cut, QString(179, u'a'));

  const QString faces = face.repeated(60) + QStringLiteral(".png");
  const QString fit = DownloadRules::sanitizeFileName(faces);
  EXPECT_EQ(fit, face.repeated(49) + QStringLiteral(".png"));
  EXPECT_LE(fit.toUtf8().size(), DownloadRules::kMaxNameBytes);
}

TEST_F(SanitizeFileNameTest, StartNameFromSuggestionUrlOrType) {
  DownloadRequest request;
  request.url = QStringLiteral("https://example.com/files/Annual%20Report.pdf?x=1");
  EXPECT_EQ(DownloadRules::resolveFileName(request), QStringLiteral("Annual Report.pdf"));
  request.suggestedFileName = QStringLiteral("../given.zip");
  EXPECT_EQ(DownloadRules::resolveFileName(request), QStringLiteral("_given.zip"));
  request.suggestedFileName = QStringLiteral("  ");
  request.url = QStringLiteral("https://example.com/dir/");
  request.mimeType = QStringLiteral("image/png");
  EXPECT_EQ(DownloadRules::resolveFileName(request), QStringLiteral("download_1765650000000.png"));
  request.mimeType = QStringLiteral("IMAGE/PNG");
  EXPECT_EQ(DownloadRules::resolveFileName(request), QStringLiteral("download_1765650000000"));
  // A segment that decodes to a path is only a name: the separator becomes "_".
  request.url = QStringLiteral("https://example.com/a/..%2F..%2Fetc%2Fpasswd");
  EXPECT_EQ(DownloadRules::resolveFileName(request), QStringLiteral("_.._etc_passwd"));
}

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

TEST(DownloadRulesTest, ContentDispositionNames) {
  const QList<std::pair<QString, std::optional<QString>>> cases = {
      {QStringLiteral("attachment; filename*=UTF-8''na%C3%AFve%20file.txt"),
       QStringLiteral("naïve file.txt")},
      {QStringLiteral("attachment; filename=\"a b.pdf\""), QStringLiteral("a b.pdf")},
      {QStringLiteral("attachment; filename=plain.zip; size=3"), QStringLiteral("plain.zip")},
      {QStringLiteral("attachment; filename=\"x%20y.pdf\""), QStringLiteral("x%20y.pdf")},
      {QStringLiteral("attachment; FILENAME = \"Up.PDF\""), QStringLiteral("Up.PDF")},
      // A broken extended value falls back to the plain one.
      {QStringLiteral("attachment; filename*=UTF-8''bad%ZZ; filename=\"fallback.bin\""),
       QStringLiteral("fallback.bin")},
      {QStringLiteral("attachment; filename*=UTF-8'en'tagged.txt"), std::nullopt},
      {QStringLiteral("inline"), std::nullopt},
      {QStringLiteral("attachment; filename=\"\""), std::nullopt},
      {QString(), std::nullopt},
  };
  for (const auto& [value, name] : cases) {
    EXPECT_EQ(DownloadRules::fileNameFromContentDisposition(value), name) << value.toStdString();
  }
  EXPECT_EQ(DownloadRules::fileNameFromContentDisposition(std::nullopt), std::nullopt);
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
  QString resolve(const QString& setting, bool isPrivate = false) {
    return test::runTask(DownloadRules::resolveDirectory(setting, isPrivate));
  }
};

TEST_F(ResolveDirectoryTest, FoldersUnderTheDownloadsRoot) {
  const QString root = path(QStringLiteral("Downloads"));
  varnel::platform::FakeKnownFolders folders(root, path(QStringLiteral("Documents")));
  varnel::platform::KnownFoldersOverride use(folders);

  EXPECT_EQ(resolve(QStringLiteral("Downloads")), root + QStringLiteral("/Downloads"));
  EXPECT_EQ(resolve(QStringLiteral(" Wo:rk* ")), root + QStringLiteral("/Work"));
  EXPECT_EQ(resolve(QStringLiteral("..")), root + QStringLiteral("/Downloads"));
  EXPECT_EQ(resolve(QString()), root + QStringLiteral("/Downloads"));
  EXPECT_TRUE(QDir(root + QStringLiteral("/Work")).exists());

  const QString absolute = path(QStringLiteral("elsewhere/deep"));
  EXPECT_EQ(resolve(absolute), absolute);
  EXPECT_TRUE(QDir(absolute).exists());
  EXPECT_EQ(resolve(absolute, true), root + QStringLiteral("/Private"));
}

TEST_F(ResolveDirectoryTest, UnusableAbsoluteFolderFallsBackUnderTheRoot) {
  const QString root = path(QStringLiteral("Downloads"));
  varnel::platform::FakeKnownFolders folders(root, std::nullopt);
  varnel::platform::KnownFoldersOverride use(folders);
  QFile blocker(path(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_EQ(resolve(path(QStringLiteral("file/sub"))),
            root + u'/' + path(QStringLiteral("file/sub")).remove(u'/'));
}

TEST_F(ResolveDirectoryTest, DocumentsWhenThereIsNoDownloadsFolderAndAFailureOtherwise) {
  varnel::platform::FakeKnownFolders documentsOnly(std::nullopt, path(QStringLiteral("Documents")));
  {
    varnel::platform::KnownFoldersOverride use(documentsOnly);
    EXPECT_EQ(resolve(QStringLiteral("Work")), path(QStringLiteral("Documents/Work")));
  }
  varnel::platform::FakeKnownFolders none(std::nullopt, std::nullopt);
  varnel::platform::KnownFoldersOverride use(none);
  EXPECT_THROW(resolve(QStringLiteral("Work")), DownloadFileError);
}

}  // namespace
