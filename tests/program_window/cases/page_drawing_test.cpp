#include "fake_http_server.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One page of a single colour: a block far larger than the window, on a body without a background.
test::FakeReply colourPage(const QByteArray& colour) {
  return test::FakeReply::text("<html><head><title>" + colour +
                                   "</title></head><body style='margin:0'><div style='height:4000px;"
                                   "background:" +
                                   colour + "'></div></body></html>",
                               200, "text/html; charset=utf-8");
}

// Runs xdotool to its end; its standard output, trimmed.
QString xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  process.waitForFinished(10000);
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The program as a person meets it: started with an address in a fresh profile, driven through its
// address field and its keys, and judged by what the display shows, the way the page is composed with
// the window included.
class PageDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "xdotool drives the program's keys (scripts/setup installs it)";
    ASSERT_TRUE(dir_.isValid());
    const QByteArray colours[] = {"#d01010", "#1010d0", "#d0d010", "#d08010"};
    const QByteArray others[] = {"#10b010", "#10b0b0", "#b010b0"};
    for (const QByteArray& colour : colours) first_.route("GET", "/" + colour.mid(1), colourPage(colour));
    for (const QByteArray& colour : others) second_.route("GET", "/" + colour.mid(1), colourPage(colour));
    QDir(dir_.path()).mkpath(QStringLiteral("config/varnel"));
    QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
    QFile(dir_.filePath(QStringLiteral("runtime")))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile preferences(dir_.filePath(QStringLiteral("config/varnel/preferences.json")));
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write(R"({"varnel_onboarding_version": 1})");
  }

  void TearDown() override {
    if (program_) {
      program_->kill();
      program_->waitForFinished(5000);
    }
  }

  void start(const QString& url) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir_.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(env);
    program_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program_->start(QStringLiteral(VARNEL_PROGRAM), {url});
    ASSERT_TRUE(program_->waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !windows().isEmpty(); }, 20000)) << "no window";
  }

  // The program's visible top-level windows; every one seen is remembered.
  QStringList windows() {
    const QStringList found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--pid"), QString::number(program_->processId()),
                                       QStringLiteral("--name"), QStringLiteral("^Varnel$")})
                                  .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& id : found) seen_.insert(id);
    return found;
  }

  // Real key presses in the program's window.
  void keys(const QString& keys) {
    const QStringList now = windows();
    ASSERT_FALSE(now.isEmpty()) << "the window is gone";
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), now.first()});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
  }

  void typeAddress(const QUrl& url) {
    keys(QStringLiteral("ctrl+l"));
    QTest::qWait(200);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), url.toString()});
    keys(QStringLiteral("Return"));
  }

  // Whether the lower part of the window, the page area, shows `colour` on the screen within the time.
  bool pageShows(const QColor& colour, int timeoutMs = 20000) {
    return QTest::qWaitFor(
        [&] {
          const QStringList now = windows();
          if (now.isEmpty()) return false;
          const QStringList geometry =
              xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), now.first()})
                  .split(u'\n');
          QHash<QString, int> at;
          for (const QString& line : geometry)
            at.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
          const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          lastShot_ = screen;
          for (const double fx : {0.2, 0.5, 0.8}) {
            for (const double fy : {0.45, 0.7, 0.9}) {
              const QColor seen =
                  screen.pixelColor(at.value("X") + static_cast<int>(at.value("WIDTH") * fx),
                                    at.value("Y") + static_cast<int>(at.value("HEIGHT") * fy));
              const auto near = [](int a, int b) { return std::abs(a - b) <= 8; };
              if (!near(seen.red(), colour.red()) || !near(seen.green(), colour.green()) ||
                  !near(seen.blue(), colour.blue()))
                return false;
            }
          }
          return true;
        },
        timeoutMs);
  }

  void expectShown(const char* colour, const char* step) {
    const bool shown = pageShows(QColor(QString::fromLatin1(colour)));
    QString shot;
    if (!shown) {
      shot = QDir::temp().filePath(QStringLiteral("program-window-%1.png").arg(QLatin1String(colour + 1)));
      lastShot_.save(shot);
    }
    EXPECT_TRUE(shown) << step << ": the page area does not show " << colour
                       << " (screen: " << shot.toStdString() << ")";
  }

  QUrl firstUrl(const char* colour) const {
    return first_.url(QStringLiteral("/") + QLatin1String(colour + 1));
  }
  QUrl secondUrl(const char* colour) const {
    return second_.url(QStringLiteral("/") + QLatin1String(colour + 1));
  }

  QTemporaryDir dir_;
  test::FakeHttpServer first_;
  test::FakeHttpServer second_;
  std::unique_ptr<QProcess> program_;
  QSet<QString> seen_;
  QImage lastShot_;
};

TEST_F(PageDrawingTest, EveryLoadBackForwardAndTheWayBackFromAnErrorIsDrawnInOneWindow) {
  start(firstUrl("#d01010").toString());
  expectShown("#d01010", "the start address");

  // Six moves between two origins, typed into the address field.
  const std::pair<QUrl, const char*> steps[] = {
      {secondUrl("#10b010"), "#10b010"}, {firstUrl("#1010d0"), "#1010d0"},  {secondUrl("#10b0b0"), "#10b0b0"},
      {firstUrl("#d0d010"), "#d0d010"},  {secondUrl("#b010b0"), "#b010b0"}, {firstUrl("#d08010"), "#d08010"}};
  for (const auto& [url, colour] : steps) {
    typeAddress(url);
    expectShown(colour, "a typed address of the other origin");
  }

  keys(QStringLiteral("alt+Left"));
  expectShown("#b010b0", "back");
  keys(QStringLiteral("alt+Right"));
  expectShown("#d08010", "forward");

  // An address nothing answers at: the error panel, whose "Go back" has the focus.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  typeAddress(QUrl(QStringLiteral("http://127.0.0.1:%1/nothing").arg(port)));
  expectShown("#faf9f6", "the error panel in the window's colour");
  keys(QStringLiteral("space"));
  expectShown("#d08010", "the error panel's Go back");

  EXPECT_EQ(seen_.size(), 1) << "the window was created once: "
                             << QStringList(seen_.values()).join(u' ').toStdString();
}

}  // namespace
