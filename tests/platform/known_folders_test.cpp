#include "temp_dir.h"
#include "varnel_platform/fake_known_folders.h"
#include "varnel_platform/system_known_folders.h"

#include <QDir>
#include <QFile>

#include <vector>

#include <gtest/gtest.h>

namespace {

using varnel::platform::currentKnownFolders;
using varnel::platform::FakeKnownFolders;
using varnel::platform::KnownFoldersOverride;
using varnel::platform::PickerFolder;
using varnel::platform::pickerStartFolder;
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

struct PickerCase {
  const char* userDirs;
  std::vector<const char*> existing;  // folders under the home folder that exist
  PickerFolder preferred;
  const char* opensIn;  // under the home folder; empty for the home folder itself
};

class PickerStartFolderTest : public SystemKnownFoldersTest,
                              public ::testing::WithParamInterface<PickerCase> {};

// A fresh home has no Downloads or Documents folder yet: a picker told to open in one that is missing
// opens in the folder the program was started from instead.
TEST_P(PickerStartFolderTest, OpensInTheFirstKnownFolderThatExistsElseTheHome) {
  writeUserDirs(GetParam().userDirs);
  for (const char* folder : GetParam().existing) {
    ASSERT_TRUE(QDir(home_).mkpath(QString::fromUtf8(folder)));
  }
  const QString opensIn = QString::fromUtf8(GetParam().opensIn);
  EXPECT_EQ(QDir::cleanPath(pickerStartFolder(GetParam().preferred)),
            opensIn.isEmpty() ? home_ : home_ + QStringLiteral("/") + opensIn);
}

const char* const kBothFolders = "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";

INSTANTIATE_TEST_SUITE_P(
    Folders, PickerStartFolderTest,
    ::testing::Values(PickerCase{kBothFolders, {"Fetched", "Papers"}, PickerFolder::downloads, "Fetched"},
                      PickerCase{kBothFolders, {"Fetched", "Papers"}, PickerFolder::documents, "Papers"},
                      PickerCase{kBothFolders, {"Papers"}, PickerFolder::downloads, "Papers"},
                      PickerCase{kBothFolders, {"Fetched"}, PickerFolder::documents, "Fetched"},
                      PickerCase{kBothFolders, {}, PickerFolder::downloads, ""},
                      PickerCase{"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", {}, PickerFolder::downloads, ""}));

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
