/*
 * Covers the text side of the terminal: splitting output into lines, reading incoming frames,
 * building input frames and capping the scrollback. The functions are called with plain strings
 * and lists, without a socket, and the tables list the edge cases next to the ordinary ones.
 */
#include "varnel/workspace/terminal_frames.h"

#include <gtest/gtest.h>

namespace {

using namespace varnel::workspace;

// A final line feed ends a line and does not start another: "\n" gives one empty line and an empty
// chunk gives none. Carriage returns stay in the line.
TEST(TerminalFrames, ChunksSplitAtLineFeedsWithoutATrailingEmptyLine) {
  const struct {
    QString chunk;
    QStringList lines;
  } cases[] = {
      {QString(), {}},
      {QStringLiteral("\n"), {QString()}},
      {QStringLiteral("one"), {QStringLiteral("one")}},
      {QStringLiteral("one\ntwo\n"), {QStringLiteral("one"), QStringLiteral("two")}},
      {QStringLiteral("a\n\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
      {QStringLiteral("dos\r\nline\r\n"), {QStringLiteral("dos\r"), QStringLiteral("line\r")}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitTerminalChunk(c.chunk), c.lines) << c.chunk.toStdString();
}

// Data that is not a string is shown as its JSON text, so 42 becomes "42". A JSON object with an
// unknown type, or with missing or null data, is ignored, while text that is no JSON object passes
// through unchanged, line feeds included.
TEST(TerminalFrames, IncomingFramesAreReadByTypeAndAnythingElseIsRawOutput) {
  using Kind = TerminalFrame::Kind;
  const struct {
    const char* frame;
    Kind kind;
    const char* text;
  } cases[] = {
      {R"({"type":"stdout","data":"hi\n"})", Kind::output, "hi\n"},
      {R"({"type":"stdout","data":42})", Kind::output, "42"},
      {R"({"type":"stdout","data":{"a":1}})", Kind::output, R"({"a":1})"},
      {R"({"type":"stdout"})", Kind::ignored, ""},
      {R"({"type":"stdout","data":null})", Kind::ignored, ""},
      {R"({"type":"error","message":"Shell exited."})", Kind::error, "Shell exited."},
      {R"({"type":"error","message":false})", Kind::error, "false"},
      {R"({"type":"error"})", Kind::ignored, ""},
      {R"({"type":"resize","cols":80})", Kind::ignored, ""},
      {R"({"type":7})", Kind::ignored, ""},
      {R"(["stdout"])", Kind::output, R"(["stdout"])"},
      {"plain text\nsecond\n", Kind::output, "plain text\nsecond\n"},
      {"{broken", Kind::output, "{broken"},
      {"", Kind::output, ""},
  };
  for (const auto& c : cases) {
    const TerminalFrame read = readTerminalFrame(QString::fromUtf8(c.frame));
    EXPECT_EQ(read.kind, c.kind) << c.frame;
    EXPECT_EQ(read.text, QString::fromUtf8(c.text)) << c.frame;
  }
}

TEST(TerminalFrames, InputIsOneCompactFrameWithTheLineAndALineFeed) {
  // The line feed that submits the command is added here and appears escaped inside the JSON;
  // spaces typed by the user are kept.
  EXPECT_EQ(terminalInputFrame(QStringLiteral("ls")), R"({"type":"stdin","data":"ls\n"})");
  EXPECT_EQ(terminalInputFrame(QStringLiteral("  echo \"x\"  ")),
            R"({"type":"stdin","data":"  echo \"x\"  \n"})");
}

TEST(TerminalFrames, TheOldestLinesGoBeyondFiveHundred) {
  QStringList lines;
  // Fills the list exactly to the limit, so nothing is dropped yet and the next line must push out
  // "0".
  for (int i = 0; i < 500; ++i) lines = appendTerminalLines(lines, {QString::number(i)});
  ASSERT_EQ(lines.size(), 500);
  lines = appendTerminalLines(lines, {QStringLiteral("500")});
  EXPECT_EQ(lines.size(), 500);
  EXPECT_EQ(lines.first(), "1");
  EXPECT_EQ(lines.last(), "500");

  QStringList many;
  for (int i = 0; i < 10000; ++i) many.append(QString::number(i));
  // One large append is cut as well: of 500 + 10000 lines the last 500 remain, which are "9500" to
  // "9999".
  const QStringList capped = appendTerminalLines(lines, many);
  EXPECT_EQ(capped.size(), 500);
  EXPECT_EQ(capped.first(), "9500");
  EXPECT_EQ(appendTerminalLines({QStringLiteral("a")}, {QStringLiteral("b")}),
            (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

}  // namespace
