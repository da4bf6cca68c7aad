#pragma once

#include "process_end.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace test {

// Runs xdotool to its end; its standard output, trimmed.
inline QString xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  process.waitForFinished(10000);
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The surface of a sheet in the light theme.
inline const QColor kSheetColour(0xfa, 0xf9, 0xf6);

inline bool nearColour(const QColor& seen, const QColor& wanted) {
  const auto near = [](int a, int b) { return std::abs(a - b) <= 8; };
  return near(seen.red(), wanted.red()) && near(seen.green(), wanted.green()) &&
         near(seen.blue(), wanted.blue());
}

// The program as a person meets it: started with an address in a fresh profile, driven through real
// keys and clicks, and judged by what the display shows, the way the page is composed with the window
// included.
class ProgramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "xdotool drives the program's keys (scripts/setup installs it)";
    ASSERT_TRUE(dir_.isValid());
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
    // Asked to end, the window manager takes its marks off the screen's root window. Killed, it would leave
    // them there, and the tests after it on this screen would have their windows activated through a
    // window manager that no longer runs: a file picker would never get the keys.
    if (windowManager_) {
      windowManager_->terminate();
      if (!test::waitForEnd(*windowManager_)) {
        windowManager_->kill();
        test::waitForEnd(*windowManager_);
      }
    }
  }

  // A window manager on the test's display, as a person's desktop has one: activating a window gives it
  // the keyboard and raises it, and a full-screen window covers the screen. It ends with the test.
  void startWindowManager() {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        << "openbox manages the test's windows (scripts/setup installs it)";
    const QString ready = dir_.filePath(QStringLiteral("window-manager-ready"));
    windowManager_ = std::make_unique<QProcess>();
    windowManager_->setStandardOutputFile(QProcess::nullDevice());
    windowManager_->setStandardErrorFile(QProcess::nullDevice());
    windowManager_->start(QStringLiteral("openbox"),
                          {QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    ASSERT_TRUE(QTest::qWaitFor([&ready] { return QFile::exists(ready); }, test::kEventWaitMs))
        << "the window manager did not start";
  }

  // Without an address the program restores its last session.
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
    program_->start(QStringLiteral(VARNEL_PROGRAM), url.isEmpty() ? QStringList() : QStringList{url});
    ASSERT_TRUE(program_->waitForStarted(test::kEventWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !windows().isEmpty(); }, test::kEventWaitMs)) << "no window";
  }

  // The program's visible top-level windows titled "Varnel"; every one seen is remembered. A page's
  // full-screen window is not one of them. The search ignores case, so each title is read back.
  QStringList windows() {
    QStringList found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(program_->processId()),
                                 QStringLiteral("--name"), QStringLiteral("^Varnel$")})
                            .split(u'\n', Qt::SkipEmptyParts);
    found.removeIf([](const QString& id) {
      return xdotool({QStringLiteral("getwindowname"), id}) != QStringLiteral("Varnel");
    });
    for (const QString& id : found) seen_.insert(id);
    return found;
  }

  // The window's place on the screen: X, Y, WIDTH and HEIGHT; empty when there is no window.
  QHash<QString, int> geometry() {
    const QStringList now = windows();
    QHash<QString, int> at;
    if (now.isEmpty()) return at;
    const QStringList lines =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), now.first()}).split(u'\n');
    for (const QString& line : lines) at.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    return at;
  }

  // Real key presses in the program's window.
  void keys(const QString& keys) {
    const QStringList now = windows();
    ASSERT_FALSE(now.isEmpty()) << "the window is gone";
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), now.first()});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
  }

  // Keys pressed as a person presses them, to whichever window has the keyboard now: nothing hands the
  // program's window the keyboard first.
  static void pressKeys(const QString& keys) {
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} +
            keys.split(u' ', Qt::SkipEmptyParts));
  }

  // A real click of `button` (1 left, 3 right) at a point of the window given as fractions of its size.
  void click(double fx, double fy, int button) {
    const QHash<QString, int> at = geometry();
    ASSERT_FALSE(at.isEmpty()) << "the window is gone";
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows().first()});
    xdotool({QStringLiteral("mousemove"),
             QString::number(at.value("X") + static_cast<int>(at.value("WIDTH") * fx)),
             QString::number(at.value("Y") + static_cast<int>(at.value("HEIGHT") * fy)),
             QStringLiteral("click"), QString::number(button)});
  }

  void typeAddress(const QUrl& url) {
    keys(QStringLiteral("ctrl+l"));
    QTest::qWait(200);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), url.toString()});
    keys(QStringLiteral("Return"));
  }

  // Whether, within the time, every point (fractions of the window's size) shows what `wanted` accepts.
  bool screenShows(const QList<QPointF>& points, const std::function<bool(const QColor&)>& wanted,
                   int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
          const QHash<QString, int> at = geometry();
          if (at.isEmpty()) return false;
          const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          lastShot_ = screen;
          for (const QPointF& point : points) {
            const QColor seen =
                screen.pixelColor(at.value("X") + static_cast<int>(at.value("WIDTH") * point.x()),
                                  at.value("Y") + static_cast<int>(at.value("HEIGHT") * point.y()));
            if (!wanted(seen)) return false;
          }
          return true;
        },
        timeoutMs);
  }

  // Whether the lower part of the window, the page area, shows `colour` on the screen within the time.
  bool pageShows(const QColor& colour, int timeoutMs = test::kEventWaitMs) {
    QList<QPointF> points;
    for (const double fx : {0.2, 0.5, 0.8}) {
      for (const double fy : {0.45, 0.7, 0.9}) points.append({fx, fy});
    }
    return screenShows(
        points, [&colour](const QColor& seen) { return nearColour(seen, colour); }, timeoutMs);
  }

  // Whether a page's question in the middle of the window, or at `fx` of its width, has the keys within the
  // time: a prompt's field, or an alert's or a confirm's card, is ringed in the light theme's accent then.
  bool questionHasKeys(double fx = 0.5) {
    const QColor accent(0x57, 0x48, 0xff);
    return QTest::qWaitFor(
        [&] {
          const QHash<QString, int> at = geometry();
          if (at.isEmpty()) return false;
          lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          const int x = at.value("X") + static_cast<int>(at.value("WIDTH") * fx);
          for (int y = at.value("HEIGHT") / 4; y < at.value("HEIGHT") * 9 / 10; ++y) {
            if (nearColour(lastShot_.pixelColor(x, at.value("Y") + y), accent)) return true;
          }
          return false;
        },
        test::kEventWaitMs);
  }

  // A point inside a button filled with `fill` in `area` of the screen, once one shows within the time: a
  // square of it, where a ring round something that has the keys is a thin line.
  std::optional<QPoint> filledIn(const std::function<QRect()>& area, const QColor& fill, int timeoutMs) {
    std::optional<QPoint> found;
    [[maybe_unused]] const bool shown = QTest::qWaitFor(
        [&] {
          const QRect rect = area();
          lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          for (int y = rect.top(); y < rect.bottom(); y += 2) {
            for (int x = rect.left(); x < rect.right(); x += 2) {
              const auto filled = [&](int dx, int dy) {
                return nearColour(lastShot_.pixelColor(x + dx, y + dy), fill);
              };
              if (filled(0, 0) && filled(10, 0) && filled(0, 10) && filled(10, 10)) {
                found = QPoint(x + 5, y + 5);
                return true;
              }
            }
          }
          found.reset();
          return false;
        },
        timeoutMs);
    return found;
  }

  // What `look` finds once the screen has settled, a sheet having slid in: the same on two looks a moment
  // apart, within the time.
  static std::optional<QPoint> settled(const std::function<std::optional<QPoint>()>& look, int timeoutMs) {
    std::optional<QPoint> before;
    std::optional<QPoint> now;
    const bool steady = QTest::qWaitFor(
        [&] {
          before = std::exchange(now, look());
          QTest::qWait(150);
          return now.has_value() && now == before;
        },
        timeoutMs);
    return steady ? now : std::nullopt;
  }

  // A point inside the button right of the one filled with `fill` at `filled`, on the last screen looked at:
  // past the filled one's right edge, the ring inside it included, and the gap after it.
  std::optional<QPoint> rightOfFilled(QPoint filled, const QColor& fill) const {
    int edge = filled.x();
    for (int x = filled.x(); x < filled.x() + 400 && x - edge <= 6; ++x) {
      if (nearColour(lastShot_.pixelColor(x, filled.y()), fill)) edge = x;
    }
    const QColor gap = lastShot_.pixelColor(edge + 3, filled.y());
    for (int x = edge + 3; x < edge + 100; ++x) {
      if (!nearColour(lastShot_.pixelColor(x, filled.y()), gap)) return QPoint(x + 12, filled.y());
    }
    return std::nullopt;
  }

  // Saves the last screen looked at for a failure message; answers where.
  QString saveShot(const QString& name) {
    const QString shot = QDir::temp().filePath(QStringLiteral("program-window-%1.png").arg(name));
    lastShot_.save(shot);
    return shot;
  }

  void expectShown(const char* colour, const char* step) {
    const bool shown = pageShows(QColor(QString::fromLatin1(colour)));
    QString shot;
    if (!shown) shot = saveShot(QString::fromLatin1(colour + 1));
    EXPECT_TRUE(shown) << step << ": the page area does not show " << colour
                       << " (screen: " << shot.toStdString() << ")";
  }

  QTemporaryDir dir_;
  std::unique_ptr<QProcess> program_;
  std::unique_ptr<QProcess> windowManager_;
  QSet<QString> seen_;
  QImage lastShot_;
};

}  // namespace test
