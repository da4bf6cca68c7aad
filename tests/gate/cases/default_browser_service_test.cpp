/*
 * Checks how the program is made the default browser on a Linux desktop. The static helpers give
 * the desktop entry and the xdg-mime arguments, and request writes the entry, runs the tool to set
 * the default and then asks it what opens web links. One fixture puts a small shell script in
 * place of the tool to choose its exit codes and answers; the other runs the real xdg-mime inside
 * a temporary home. The outcome depends on that last question, because the tool can end well while
 * another browser stays the default.
 */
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

using varnel::services::DefaultBrowserOutcome;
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

// A stand-in for xdg-mime: asked what opens a kind of link, it answers ANSWER (or ends with QUERY_CODE
// when that is set); asked to set the default, it writes its arguments where OUT says and ends with CODE.
class DefaultBrowserRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath("bin");
    QFile tool(dir_.filePath("bin/xdg-mime"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    // The script uses only what the shell has built in, since its PATH holds nothing but the
    // folder with this script. An empty QUERY_CODE counts as unset, so the query then prints
    // ANSWER and ends with 0.
    tool.write(
        "#!/bin/sh\n"
        "if [ \"$1\" = query ]; then [ -n \"$QUERY_CODE\" ] && exit \"$QUERY_CODE\"; echo \"$ANSWER\"; exit "
        "0; fi\n"
        "echo \"$@\" > \"$OUT\"\nexit \"$CODE\"\n");
    tool.close();
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QProcessEnvironment environment(int code, const QString& answer = "varnel.desktop",
                                  const QString& queryCode = {}) const {
    // Starts empty instead of from the system's variables, so that a real xdg-mime on the machine
    // is out of reach.
    QProcessEnvironment env;
    env.insert("PATH", dir_.filePath("bin"));
    env.insert("OUT", dir_.filePath("arguments.txt"));
    env.insert("CODE", QString::number(code));
    env.insert("ANSWER", answer);
    if (!queryCode.isEmpty()) env.insert("QUERY_CODE", queryCode);
    return env;
  }

  QTemporaryDir dir_;
};

TEST_F(DefaultBrowserRequestTest, WritesTheEntryThenSaysWhatTheDesktopOpensWebLinksWithAfterwards) {
  const QString data = dir_.filePath("data");
  // A non-zero exit from either step, 3 when setting or 4 when asking, gives refused. With both
  // steps ending in 0 the answer decides: varnel.desktop is made, another entry or an empty answer
  // is elsewhere.
  const struct {
    const char* name;
    QProcessEnvironment environment;
    DefaultBrowserOutcome outcome;
  } cases[] = {
      {"taken", environment(0), DefaultBrowserOutcome::made},
      {"the tool fails", environment(3), DefaultBrowserOutcome::refused},
      {"another app still opens links", environment(0, "firefox-esr.desktop"),
       DefaultBrowserOutcome::elsewhere},
      {"nothing opens links", environment(0, ""), DefaultBrowserOutcome::elsewhere},
      {"the question fails", environment(0, "varnel.desktop", "4"), DefaultBrowserOutcome::refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DefaultBrowserService service(data, c.environment, "/opt/varnel/varnel");
    EXPECT_EQ(test::runTask(service.request()), c.outcome);
    // The entry is written before the tool runs, so it is there whatever the tool answers. The
    // cases share one data folder, so each later one writes over an entry that exists.
    EXPECT_EQ(readAll(data + "/applications/varnel.desktop"),
              DefaultBrowserService::desktopEntry("/opt/varnel/varnel"));
    EXPECT_EQ(readAll(dir_.filePath("arguments.txt")),
              "default varnel.desktop x-scheme-handler/http x-scheme-handler/https\n");
    // No temporary file is left beside the entry.
    EXPECT_EQ(QDir(data + "/applications").entryList(QDir::Files), QStringList({"varnel.desktop"}));
  }
  EXPECT_EQ(DefaultBrowserService::queryArguments("https"),
            QStringList({"query", "default", "x-scheme-handler/https"}));
}

TEST_F(DefaultBrowserRequestTest, AMissingToolOrAnUnwritableFolderIsSaidSo) {
  QProcessEnvironment noTool = environment(0);
  noTool.insert("PATH", dir_.filePath("nothing-here"));
  EXPECT_EQ(test::runTask(DefaultBrowserService(dir_.filePath("data"), noTool, "/opt/v").request()),
            DefaultBrowserOutcome::noTool);

  // A plain file where the data folder should be makes it impossible to create applications below
  // it, whatever rights the user running the tests has.
  QFile blocker(dir_.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_EQ(test::runTask(DefaultBrowserService(dir_.filePath("file"), environment(0), "/opt/v").request()),
            DefaultBrowserOutcome::entryNotSaved);
  // Neither request reached the tool: in the second the script was available, but a failed save
  // ends the request first.
  EXPECT_FALSE(QFile::exists(dir_.filePath("arguments.txt")));
}

// The real tool on a desktop of its own: a temporary home with no desktop session named, and then one
// whose desktop keeps a list of defaults of its own that names another browser, which outranks the list
// xdg-mime writes. The tool ends well both times; only the second question tells the two apart.
class DefaultBrowserRealToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(QStandardPaths::findExecutable("xdg-mime").isEmpty()) << "scripts/setup installs xdg-utils";
    ASSERT_TRUE(home_.isValid());
    // The real tool is a script that needs the usual PATH, so this starts from the system's
    // environment. The variables that tell it which desktop is running are removed, and the home,
    // data and config folders point into the temporary one, which keeps the user's own defaults
    // untouched.
    env_ = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "XDG_DATA_DIRS"}) {
      env_.remove(name);
    }
    env_.insert("HOME", home_.path());
    env_.insert("XDG_DATA_HOME", home_.filePath("data"));
    env_.insert("XDG_CONFIG_HOME", home_.filePath("config"));
  }

  // The entry must start a program that exists: this test's own executable.
  DefaultBrowserOutcome request() const {
    return test::runTask(
        DefaultBrowserService(home_.filePath("data"), env_, QCoreApplication::applicationFilePath())
            .request());
  }

  QTemporaryDir home_;
  QProcessEnvironment env_;
};

TEST_F(DefaultBrowserRealToolTest, XdgMimeMakesTheEntryTheDefaultForWebAddressesInTheTemporaryHome) {
  ASSERT_EQ(request(), DefaultBrowserOutcome::made);
  const QString mimeApps = readAll(home_.filePath("config/mimeapps.list"));
  EXPECT_TRUE(mimeApps.contains("x-scheme-handler/http=varnel.desktop")) << mimeApps.toStdString();
  EXPECT_TRUE(mimeApps.contains("x-scheme-handler/https=varnel.desktop"));
  EXPECT_FALSE(mimeApps.contains("text/html")) << mimeApps.toStdString();
}

TEST_F(DefaultBrowserRealToolTest, ADesktopWhoseOwnDefaultsNameAnotherBrowserIsToldAsSo) {
  QDir(home_.path()).mkpath("data/applications");
  QDir(home_.path()).mkpath("config");
  QFile other(home_.filePath("data/applications/other.desktop"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write(
      "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n"
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  other.close();
  QFile desktopDefaults(home_.filePath("config/gnome-mimeapps.list"));
  ASSERT_TRUE(desktopDefaults.open(QIODevice::WriteOnly));
  desktopDefaults.write(
      "[Default Applications]\nx-scheme-handler/http=other.desktop\n"
      "x-scheme-handler/https=other.desktop\n");
  desktopDefaults.close();
  // With GNOME as the current desktop, defaults are looked up in gnome-mimeapps.list ahead of
  // mimeapps.list. The tool still writes varnel.desktop to the latter and ends well, but asking
  // returns other.desktop.
  env_.insert("XDG_CURRENT_DESKTOP", "GNOME");
  EXPECT_EQ(request(), DefaultBrowserOutcome::elsewhere);
}

}  // namespace
