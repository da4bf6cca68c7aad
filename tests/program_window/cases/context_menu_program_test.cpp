#include "fake_http_server.h"
#include "program_window_fixture.h"

#include <gtest/gtest.h>

namespace {

const QColor kOpenerColour(0xd0, 0x10, 0x10);
const QColor kTargetColour(0x10, 0xb0, 0x10);

// A page that is one link below a strip of plain page, both of the opener's colour; the link's page is
// of another colour.
const QByteArray kOpenerPage = R"(<html><head><title>Opener</title></head>
<body style="margin:0;background:#d01010"><div style="height:200px"></div>
<a href="/target" style="display:block;height:4000px;background:#d01010;color:#d01010">target</a>
</body></html>)";
const QByteArray kTargetPage = R"(<html><head><title>Target</title></head>
<body style="margin:0;background:#10b010"><div style="height:4000px"></div></body></html>)";

// The real right button and the real Menu key on a link: the engine's own input has to reach the page
// and pass the check that a menu was asked for, or no menu opens.
class ContextMenuProgramTest : public test::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    server_.route("GET", "/opener", test::FakeReply::text(kOpenerPage, 200, "text/html; charset=utf-8"));
    server_.route("GET", "/target", test::FakeReply::text(kTargetPage, 200, "text/html; charset=utf-8"));
  }

  // The sheet rises from the bottom over the page, which darkens behind it.
  void expectSheet(const char* step) {
    const bool sheet = screenShows(
        {{0.5, 0.95}}, [](const QColor& seen) { return test::nearColour(seen, test::kSheetColour); }, 30000);
    const bool dimmed =
        sheet &&
        screenShows(
            {{0.1, 0.5}}, [](const QColor& seen) { return seen.red() < kOpenerColour.red() - 40; }, 30000);
    const QString shot = sheet && dimmed ? QString() : saveShot(QStringLiteral("context-menu"));
    EXPECT_TRUE(sheet && dimmed) << step << ": no menu sheet (screen: " << shot.toStdString() << ")";
  }

  void expectPage(const QColor& colour, const char* step) {
    const bool shown = pageShows(colour);
    QString shot;
    if (!shown) shot = saveShot(colour.name().mid(1));
    EXPECT_TRUE(shown) << step << ": the page area does not show " << colour.name().toStdString()
                       << " (screen: " << shot.toStdString() << ")";
  }

  // From the open sheet: its second command, "Open in new tab"; then the new tab stands beside its
  // opener, and going back from it, as it has no history of its own, closes it and shows the opener.
  void openInNewTabAndReturn() {
    keys(QStringLiteral("Tab"));
    keys(QStringLiteral("Tab"));
    keys(QStringLiteral("space"));
    expectPage(kTargetColour, "the link in the active new tab");
    keys(QStringLiteral("ctrl+shift+Tab"));
    expectPage(kOpenerColour, "the tab before the new one");
    keys(QStringLiteral("ctrl+Tab"));
    expectPage(kTargetColour, "the new tab again");
    keys(QStringLiteral("alt+Left"));
    expectPage(kOpenerColour, "back from the new tab to its opener");
  }

  test::FakeHttpServer server_;
};

TEST_F(ContextMenuProgramTest, TheRightButtonAndTheMenuKeyOnALinkOfferToOpenItInANewTab) {
  start(server_.url(QStringLiteral("/opener")).toString());
  expectPage(kOpenerColour, "the start address");
  // At start the keys go to the address field, whose list of suggestions would take the first click.
  keys(QStringLiteral("Escape"));
  ASSERT_TRUE(screenShows(
      {{0.2, 0.2}, {0.5, 0.2}, {0.8, 0.2}},
      [](const QColor& seen) { return test::nearColour(seen, kOpenerColour); }, 30000))
      << "the suggestions still cover the page (screen: "
      << saveShot(QStringLiteral("suggestions")).toStdString() << ")";

  click(0.5, 0.7, 3);
  expectSheet("the right button on the link");
  openInNewTabAndReturn();

  // A click beside the link gives the page the keys; Tab takes the link.
  click(0.5, 0.2, 1);
  keys(QStringLiteral("Tab"));
  keys(QStringLiteral("Menu"));
  expectSheet("the Menu key on the focused link");
  openInNewTabAndReturn();
}

}  // namespace
