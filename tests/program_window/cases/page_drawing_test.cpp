#include "event_wait.h"
#include "fake_http_server.h"
#include "program_window_fixture.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// One page of a single colour: a block far larger than the window, on a body without a background.
test::FakeReply colourPage(const QByteArray& colour) {
  return test::FakeReply::text("<html><head><title>" + colour +
                                   "</title></head><body style='margin:0'><div style='height:4000px;"
                                   "background:" +
                                   colour + "'></div></body></html>",
                               200, "text/html; charset=utf-8");
}

// The program moving between pages of two origins, each page one colour.
class PageDrawingTest : public test::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    const QByteArray colours[] = {"#d01010", "#1010d0", "#d0d010", "#d08010"};
    const QByteArray others[] = {"#10b010", "#10b0b0", "#b010b0"};
    for (const QByteArray& colour : colours) first_.route("GET", "/" + colour.mid(1), colourPage(colour));
    for (const QByteArray& colour : others) second_.route("GET", "/" + colour.mid(1), colourPage(colour));
  }

  QUrl firstUrl(const char* colour) const {
    return first_.url(QStringLiteral("/") + QLatin1String(colour + 1));
  }
  QUrl secondUrl(const char* colour) const {
    return second_.url(QStringLiteral("/") + QLatin1String(colour + 1));
  }

  test::FakeHttpServer first_;
  test::FakeHttpServer second_;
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
