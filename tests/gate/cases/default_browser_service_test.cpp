#include "varnel/services/default_browser_service.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using varnel::services::DefaultBrowserService;

QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(DefaultBrowserEntryTest, ExecArgumentQuotesAndEscapesByTheDesktopEntryRules) {
  const struct {
    QString path;
    QString exec;
  } cases[] = {
      {"/opt/varnel/varnel", "/opt/varnel/varnel"},
      {"/home/a b/varnel", R"("/home/a b/varnel")"},
      {"/x/$HOME/varnel", R"("/x/\\$HOME/varnel")"},
      {R"(/a"b/varnel)", R"("/a\\"b/varnel")"},
      {R"(/a\b/varnel)", R"("/a\\\\b/varnel")"},
      {"/a`b/varnel", R"("/a\\`b/varnel")"},
      {"/50%/varnel", "/50%%/varnel"},
      {"/50 %/varnel", R"("/50 %%/varnel")"},
      {"/a\nb/varnel", R"("/a\nb/varnel")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultBrowserService::execArgument(c.path), c.exec) << c.path.toStdString();
  }
}

// The browser opens web addresses only: a file manager is not offered it for HTML files, whose start it
// would only answer with "Varnel opens web addresses (http and https) only.".
TEST(DefaultBrowserEntryTest, TheEntryStartsTheProgramWithTheLinkAndClaimsOnlyWebAddresses) {
  const QStringList lines = DefaultBrowserService::desktopEntry("/home/a b/varnel").split(u'\n');
  EXPECT_EQ(lines.first(), "[Desktop Entry]");
  EXPECT_TRUE(lines.contains(R"(Exec="/home/a b/varnel" %u)"));
  EXPECT_TRUE(lines.contains("Type=Application"));
  const QStringList mime = lines.filter(QRegularExpression("^MimeType="));
  ASSERT_EQ(mime.size(), 1);
  EXPECT_EQ(mime.first(), "MimeType=x-scheme-handler/http;x-scheme-handler/https;");
  EXPECT_EQ(DefaultBrowserService::toolArguments(),
            QStringList({"default", "varnel.desktop", "x-scheme-handler/http", "x-scheme-handler/https"}));
}

// A stand-in for xdg-mime that writes its arguments where OUT says and ends with CODE.
class DefaultBrowserRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath("bin");
    QFile tool(dir_.filePath("bin/xdg-mime"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\necho \"$@\" > \"$OUT\"\nexit \"$CODE\"\n");
    tool.close();
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QProcessEnvironment environment(int code) const {
    QProcessEnvironment env;
    env.insert("PATH", dir_.filePath("bin"));
    env.insert("OUT", dir_.filePath("arguments.txt"));
    env.insert("CODE", QString::number(code));
    return env;
  }

  QTemporaryDir dir_;
};

TEST_F(DefaultBrowserRequestTest, WritesTheEntryThenAnswersWhatTheToolSays) {
  const QString data = dir_.filePath("data");
  const DefaultBrowserService ok(data, environment(0), "/opt/varnel/varnel");
  EXPECT_TRUE(test::runTask(ok.request()));
  EXPECT_EQ(readAll(data + "/applications/varnel.desktop"),
            DefaultBrowserService::desktopEntry("/opt/varnel/varnel"));
  EXPECT_EQ(readAll(dir_.filePath("arguments.txt")),
            "default varnel.desktop x-scheme-handler/http x-scheme-handler/https\n");
  // No temporary file is left beside the entry.
  EXPECT_EQ(QDir(data + "/applications").entryList(QDir::Files), QStringList({"varnel.desktop"}));

  const DefaultBrowserService failing(data, environment(3), "/opt/varnel/varnel");
  EXPECT_FALSE(test::runTask(failing.request()));
}

TEST_F(DefaultBrowserRequestTest, AMissingToolOrAnUnwritableFolderAnswersFalse) {
  QProcessEnvironment noTool = environment(0);
  noTool.insert("PATH", dir_.filePath("nothing-here"));
  EXPECT_FALSE(test::runTask(DefaultBrowserService(dir_.filePath("data"), noTool, "/opt/v").request()));

  QFile blocker(dir_.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(
      test::runTask(DefaultBrowserService(dir_.filePath("file"), environment(0), "/opt/v").request()));
  EXPECT_FALSE(QFile::exists(dir_.filePath("arguments.txt")));
}

// The real tool on a desktop of its own: a temporary home with no desktop session named.
TEST(DefaultBrowserRealToolTest, XdgMimeMakesTheEntryTheDefaultForWebAddressesInTheTemporaryHome) {
  ASSERT_FALSE(QStandardPaths::findExecutable("xdg-mime").isEmpty()) << "scripts/setup installs xdg-utils";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "KDE_FULL_SESSION",
                           "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "XDG_DATA_DIRS"}) {
    env.remove(name);
  }
  env.insert("HOME", home.path());
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  // The entry must start a program that exists: this test's own executable.
  const DefaultBrowserService service(home.filePath("data"), env, QCoreApplication::applicationFilePath());
  ASSERT_TRUE(test::runTask(service.request()));
  const QString mimeApps = readAll(home.filePath("config/mimeapps.list"));
  EXPECT_TRUE(mimeApps.contains("x-scheme-handler/http=varnel.desktop")) << mimeApps.toStdString();
  EXPECT_TRUE(mimeApps.contains("x-scheme-handler/https=varnel.desktop"));
  EXPECT_FALSE(mimeApps.contains("text/html")) << mimeApps.toStdString();
}

}  // namespace
