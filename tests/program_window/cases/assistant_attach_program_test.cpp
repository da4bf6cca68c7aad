#include "fake_http_server.h"
#include "program_window_fixture.h"

#include <gtest/gtest.h>

namespace {

const QColor kAttachPageColour(0xd0, 0x10, 0x10);

const QByteArray kAttachPage = R"(<html><head><title>Colour</title></head>
<body style="margin:0;background:#d01010"><div style="height:4000px"></div></body></html>)";

// A file attached to the assistant goes through the desktop's file picker, a window of its own, and the
// consent sheet over the browser's window. Without a window manager nothing but the browser gives its
// window the keyboard back once the picker is gone: a person who goes on with the keyboard alone must
// still reach the browser's keys, whatever the sheet was told.
class AssistantAttachProgramTest : public test::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    server_.route("GET", "/colour", test::FakeReply::text(kAttachPage, 200, "text/html; charset=utf-8"));
    QFile notes(dir_.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Notes to attach\n");
  }

  bool pageAreaShows(const std::function<bool(const QColor&)>& wanted) {
    return screenShows({{0.1, 0.45}, {0.2, 0.7}, {0.3, 0.9}}, wanted, test::kEventWaitMs);
  }
  bool pageShown() {
    return pageAreaShows([](const QColor& seen) { return test::nearColour(seen, kAttachPageColour); });
  }

  // The program's windows on the screen other than the browser's: the picker and any list it shows.
  QStringList otherWindows() {
    QStringList found =
        test::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                       QString::number(program_->processId()), QStringLiteral("--name"), QStringLiteral(".")})
            .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& browser : windows()) found.removeAll(browser);
    return found;
  }
  bool pickerShown() { return !otherWindows().isEmpty(); }
  // The picker is shown a moment before it is given the keyboard; keys typed in between reach the browser.
  bool pickerHasTheKeys() {
    const QStringList others = otherWindows();
    return others.size() == 1 && test::xdotool({QStringLiteral("getwindowfocus")}) == others.first();
  }

  test::FakeHttpServer server_;
};

TEST_F(AssistantAttachProgramTest, AfterThePickerAndTheConsentSheetCtrlTOpensATab) {
  // Whether the picker is given a file or cancelled, then the keys that answer the sheet that follows a
  // file (its buttons in order: "Privacy details", "Use this file", "Not now").
  const struct {
    const char* what;
    bool chooseFile;
    const char* sheet;
  } answers[] = {{"Use this file", true, "Tab Tab space"},
                 {"Not now", true, "Tab Tab Tab space"},
                 {"a cancelled picker", false, nullptr}};
  start(server_.url(QStringLiteral("/colour")).toString());
  ASSERT_TRUE(pageShown()) << "the start page (screen: "
                           << saveShot(QStringLiteral("attach-start")).toStdString() << ")";
  // At start the address field has the keys, and its list of suggestions would take the first click.
  keys(QStringLiteral("Escape"));
  keys(QStringLiteral("ctrl+shift+a"));
  ASSERT_TRUE(screenShows(
      {{0.9, 0.5}}, [](const QColor& seen) { return !test::nearColour(seen, kAttachPageColour); },
      test::kEventWaitMs))
      << "no assistant panel (screen: " << saveShot(QStringLiteral("attach-panel")).toStdString() << ")";

  for (const auto& [what, chooseFile, sheet] : answers) {
    SCOPED_TRACE(what);
    // The composer's attach button, first in the row under its field.
    click(0.742, 0.926, 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return pickerHasTheKeys(); }, test::kEventWaitMs))
        << "no file picker with the keys";
    if (chooseFile) {
      // Typed, as its field then lists the names that match.
      test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                     dir_.filePath(QStringLiteral("notes.txt"))});
      pressKeys(QStringLiteral("Return"));
    } else {
      pressKeys(QStringLiteral("Escape"));
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return !pickerShown(); }, test::kEventWaitMs)) << "the picker stays";
    if (sheet) {
      ASSERT_TRUE(screenShows(
          {{0.3, 0.95}}, [](const QColor& seen) { return test::nearColour(seen, test::kSheetColour); },
          test::kEventWaitMs))
          << "no consent sheet (screen: " << saveShot(QStringLiteral("attach-sheet")).toStdString() << ")";
      pressKeys(QString::fromLatin1(sheet));
    }
    ASSERT_TRUE(pageShown()) << "the sheet stays (screen: "
                             << saveShot(QStringLiteral("attach-after")).toStdString() << ")";

    pressKeys(QStringLiteral("ctrl+t"));
    EXPECT_TRUE(pageAreaShows([](const QColor& seen) { return !test::nearColour(seen, kAttachPageColour); }))
        << "Ctrl+T opened no tab (screen: " << saveShot(QStringLiteral("attach-ctrl-t")).toStdString() << ")";
    keys(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(pageShown()) << "back on the page (screen: "
                             << saveShot(QStringLiteral("attach-back")).toStdString() << ")";
  }
}

}  // namespace
