#include "temp_dir.h"
#include "varnel_platform/fake_known_folders.h"
#include "varnel_platform/system_known_folders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using varnel::platform::currentKnownFolders;
using varnel::platform::FakeKnownFolders;
using varnel::platform::KnownFoldersOverride;
using varnel::platform::SystemKnownFolders;

// A home folder of its own, with the desktop's folder settings written as xdg-user-dirs writes them.
class SystemKnownFoldersTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    savedHome_ = qgetenv("HOME");
    home_ = QDir::cleanPath(path(QStringLiteral("home")));
    QDir().mkpath(home_);
    QDir().mkpath(path(QStringLiteral("config")));
    qputenv("HOME", home_.toUtf8());
  }
  void TearDown() override {
    qputenv("HOME", savedHome_);
    TempDirTest::TearDown();
  }
  void writeUserDirs(const QByteArray& lines) {
    QFile file(path(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines);
  }

  QString home_;

 private:
  QByteArray savedHome_;
};

TEST_F(SystemKnownFoldersTest, DownloadsFolderOfTheUsersSettings) {
  writeUserDirs("XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  SystemKnownFolders folders;
  EXPECT_EQ(folders.downloads(), home_ + QStringLiteral("/Fetched"));
  EXPECT_EQ(folders.documents(), home_ + QStringLiteral("/Papers"));
}

// xdg-user-dirs points a folder the user turned off at the home folder: that is no Downloads folder.
TEST_F(SystemKnownFoldersTest, DownloadsSetToTheHomeFolderCountsAsNone) {
  writeUserDirs("XDG_DOWNLOAD_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  SystemKnownFolders folders;
  EXPECT_EQ(folders.downloads(), std::nullopt);
  EXPECT_EQ(folders.documents(), home_ + QStringLiteral("/Papers"));
}

TEST(KnownFoldersOverrideTest, ReplacesTheProcessFoldersForItsLifetime) {
  FakeKnownFolders outer(QStringLiteral("/outer"), std::nullopt);
  FakeKnownFolders inner(std::nullopt, QStringLiteral("/docs"));
  KnownFoldersOverride first(outer);
  {
    KnownFoldersOverride second(inner);
    EXPECT_EQ(currentKnownFolders().downloads(), std::nullopt);
    EXPECT_EQ(currentKnownFolders().documents(), QStringLiteral("/docs"));
  }
  EXPECT_EQ(currentKnownFolders().downloads(), QStringLiteral("/outer"));
}

}  // namespace
