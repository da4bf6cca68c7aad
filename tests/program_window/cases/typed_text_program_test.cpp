#include "fake_http_server.h"
#include "program_window_fixture.h"

#include <gtest/gtest.h>

#include <QByteArrayList>

#include <optional>

namespace {

// The light theme's accent, which the line's button under the address field is drawn in.
const QColor kNoteButtonColour(0x57, 0x48, 0xff);

QByteArray typedTextPage(const char* colour) {
  return QByteArray("<html><head><title>Page</title></head><body style=\"margin:0;background:") + colour +
         "\"></body></html>";
}

// The program's web pages reach every host but this machine through the stand-in server, as through a
// logging proxy: a single name such as "devbox" is a page of its own there, and a search's connection to
// its engine shows as a CONNECT, so what left the machine, and where to, is in the server's log.
class TypedTextProgramTest : public test::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    server_.route("GET", "/start", test::FakeReply::text(typedTextPage("#d01010"), 200, "text/html"));
    server_.fallback([](const test::FakeRequest& request) {
      if (request.path == "http://devbox/admin") {
        return test::FakeReply::text(typedTextPage("#10a010"), 200, "text/html");
      }
      return test::FakeReply::text("", 502);
    });
    flagsBefore_ = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            flagsBefore_ + " --proxy-server=http://127.0.0.1:" + QByteArray::number(server_.port()));
  }

  void TearDown() override {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flagsBefore_);
    ProgramWindowTest::TearDown();
  }

  // Types the text into the address field and presses Enter.
  void enter(const QString& text) {
    keys(QStringLiteral("ctrl+l"));
    QTest::qWait(200);
    test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), text});
    keys(QStringLiteral("Return"));
  }

  int count(const QByteArray& method, const QByteArray& target) const {
    int found = 0;
    for (const test::FakeRequest& request : server_.requests()) {
      if (request.method == method && request.target == target) ++found;
    }
    return found;
  }

  // The searches that left: connections to the search engine.
  int searches() const { return count("CONNECT", "www.google.com:443"); }

  std::string seen() const {
    QByteArrayList lines;
    for (const test::FakeRequest& request : server_.requests())
      lines.append(request.method + ' ' + request.target);
    return lines.join(", ").toStdString();
  }

  // The middle of the line's button under the address field: the run of the accent colour too long for a
  // mark and too short for the field's own outline. Window coordinates, as fractions of its size.
  std::optional<QPointF> noteButton() {
    std::optional<QPointF> found;
    const bool shown = QTest::qWaitFor(
        [&] {
          const QHash<QString, int> at = geometry();
          lastShot_ = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          for (int y = 0; y < at.value("HEIGHT") / 2 && !found; ++y) {
            int run = 0;
            for (int x = 0; x <= at.value("WIDTH"); ++x) {
              const bool accent = x < at.value("WIDTH") &&
                                  test::nearColour(lastShot_.pixelColor(at.value("X") + x, at.value("Y") + y),
                                                   kNoteButtonColour);
              if (accent) {
                ++run;
                continue;
              }
              if (run >= 100 && run <= 400) {
                // A row near the button's top edge: its middle lies 12 pixels lower.
                found = QPointF(double(x - run / 2) / at.value("WIDTH"), double(y + 12) / at.value("HEIGHT"));
                break;
              }
              run = 0;
            }
          }
          return found.has_value();
        },
        test::kEventWaitMs);
    return shown ? found : std::nullopt;
  }

  test::FakeHttpServer server_;
  QByteArray flagsBefore_;
};

// Text that could be an address or a search leaves only as what the user picks: Enter alone sends nothing
// anywhere; Down and Enter open the address, twice Down and Enter search it, and a path followed by words
// is searched by the button of the line under the field.
TEST_F(TypedTextProgramTest, TheUserPicksOpenOrSearchAndTheButtonSearchesAPathWithWords) {
  start(server_.url(QStringLiteral("/start")).toString());
  expectShown("#d01010", "the start page");

  enter(QStringLiteral("devbox/admin?token=s3cret"));
  keys(QStringLiteral("Down"));
  keys(QStringLiteral("Return"));
  expectShown("#10a010", "Open");
  EXPECT_EQ(count("GET", "http://devbox/admin?token=s3cret"), 1) << seen();
  EXPECT_EQ(searches(), 0) << seen();

  enter(QStringLiteral("printer/config?token=s3cret"));
  keys(QStringLiteral("Down"));
  keys(QStringLiteral("Down"));
  keys(QStringLiteral("Return"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return searches() == 1; }, test::kEventWaitMs)) << seen();
  EXPECT_EQ(count("GET", "http://printer/config?token=s3cret"), 0) << seen();

  enter(QStringLiteral("./configure: permission denied"));
  const std::optional<QPointF> button = noteButton();
  ASSERT_TRUE(button) << "no button under the field (screen: "
                      << saveShot(QStringLiteral("typed-text")).toStdString() << ")";
  EXPECT_EQ(searches(), 1) << seen();
  click(button->x(), button->y(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return searches() == 2; }, test::kEventWaitMs)) << seen();
}

// Nothing of text that holds a user name with a password, or that could be an address or a search, leaves
// with Enter or with the arrows alone: Down and Up on told text pick its own row, which tells again, an
// address followed by words is not opened, and Down and Up on it pick "Search the web for “…”".
TEST_F(TypedTextProgramTest, NoRowSendsAPasswordOrAnUnchosenAddressAnywhere) {
  start(server_.url(QStringLiteral("/start")).toString());
  expectShown("#d01010", "the start page");

  for (const QString& told : {QStringLiteral("alice:hunter2@devbox:3000"),
                              QStringLiteral("login _svc:hunter2@devbox.corp failing")}) {
    enter(told);
    keys(QStringLiteral("Down"));
    keys(QStringLiteral("Up"));
    keys(QStringLiteral("Return"));
  }
  enter(QStringLiteral("192.168.1.1/admin login help"));
  enter(QStringLiteral("wiki.corp/admin?token=s3cret not working"));
  keys(QStringLiteral("Down"));
  keys(QStringLiteral("Up"));
  keys(QStringLiteral("Return"));
  // The last pick searches: once it has left, everything before it has too.
  ASSERT_TRUE(QTest::qWaitFor([&] { return searches() == 1; }, test::kEventWaitMs)) << seen();
  for (const test::FakeRequest& request : server_.requests()) {
    EXPECT_FALSE(request.target.contains("192.168.1.1")) << seen();
    EXPECT_FALSE(request.target.contains("wiki.corp")) << seen();
  }
}

}  // namespace
