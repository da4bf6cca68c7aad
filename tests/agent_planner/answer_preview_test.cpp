/*
 * Checks how much of a planner reply may be shown while it is still arriving. Each case hands
 * visibleAnswerPreview the start of a reply and the addresses of the pages read so far, and gets
 * back text or nothing. Two tests use chosen fragments and limits; the last one cuts a single
 * reply at every possible length, to prove that no moment of its arrival shows too much.
 */
#include "print_qstring.h"

#include "varnel/agent/agent_planner_protocol.h"

#include <gtest/gtest.h>

namespace {

using varnel::agent::AgentPlannerProtocol;

const QStringList kRead = {QStringLiteral("https://news.test/story")};

QString preview(const QString& partial, const QStringList& read = kRead) {
  return AgentPlannerProtocol::visibleAnswerPreview(partial, read).value_or(QStringLiteral("<none>"));
}

struct Row {
  QString partial;
  QString preview;
};

TEST(AgentAnswerPreviewTest, ShowsTheSummaryOfADoneReplyWhileItArrives) {
  const QString done = QStringLiteral(R"({"action":"done","success":true,"summary":)");
  const Row rows[] = {
      {done + QStringLiteral(R"("Abc)"), QStringLiteral("Abc")},
      {QStringLiteral("```json\n") + done + QStringLiteral(R"("Abc)"), QStringLiteral("Abc")},
      {QStringLiteral(R"({"summary":"All done.", "action" : "done")"), QStringLiteral("All done.")},
      {QStringLiteral(R"({"summary":"All d)"), QStringLiteral("<none>")},
      {QStringLiteral(R"({"action":"navigate","summary":"x")"), QStringLiteral("<none>")},
      {QStringLiteral(R"({"action":"do)"), QStringLiteral("<none>")},
      {done + QStringLiteral(R"("Line one\nLine \"two\"\u00e9)"),
       QStringLiteral("Line one\nLine \"two\"\u00e9")},
      {done + QStringLiteral(R"("Ends in \)"), QStringLiteral("Ends in ")},
      {done + QStringLiteral(R"("Ends in \u00)"), QStringLiteral("Ends in ")},
      {done + QStringLiteral(R"("Bad \u00zz)"), QStringLiteral("<none>")},
      {done + QStringLiteral(R"("Bad \q)"), QStringLiteral("<none>")},
      {done + QStringLiteral(R"("Half \ud83d)"), QStringLiteral("Half ")},
      {done + QStringLiteral("\"Half ") + QChar(0xD83D), QStringLiteral("Half ")},
      {done + QStringLiteral(R"("S","summary":"T")"), QStringLiteral("<none>")},
      {done + QStringLiteral(R"("S","mood":"calm")"), QStringLiteral("<none>")},
      {done + QStringLiteral(R"("S",})"), QStringLiteral("<none>")},
      {done + QStringLiteral(R"("S"} and more)"), QStringLiteral("<none>")},
      {done + QStringLiteral(R"("S"}  )"), QStringLiteral("S")},
      {done + QStringLiteral(R"("S","sources":["https://news.test/story")"), QStringLiteral("S")},
      {QStringLiteral(R"({"action":"done","success":"true","summary":"S")"), QStringLiteral("<none>")},
      {done + QStringLiteral(R"("S","sources":[1]})"), QStringLiteral("<none>")},
      // Text stops before an address the agent has not read.
      {done + QStringLiteral(R"("See https://news.test/story and https://other.test/x for more)"),
       QStringLiteral("See https://news.test/story and ")},
      {done + QStringLiteral(R"("Card 4111 1111 1111 1111)"),
       QStringLiteral("Card [REDACTED PAYMENT NUMBER]")},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(preview(row.partial), row.preview) << row.partial.toStdString();
  }
  // The page was read under an address ending in #top, and the same address without the fragment
  // still counts as read.
  EXPECT_EQ(preview(done + QStringLiteral(R"("See https://other.test/x)"),
                    {QStringLiteral("https://other.test/x#top")}),
            "See https://other.test/x");
}

TEST(AgentAnswerPreviewTest, ALongReplyOrALongSummaryShowsNothing) {
  const QString done = QStringLiteral(R"({"action":"done","summary":")");
  EXPECT_EQ(preview(done + QString(8000, u's')), QString(8000, u's'));
  // One character over 8,000 hides the whole summary; it isn't shortened to fit.
  EXPECT_EQ(preview(done + QString(8001, u's')), "<none>");
  // The two literals have 17 and 13 characters, so 23,971 spaces between them bring the reply to
  // 24,001. The summary is a single letter, which leaves the reply's length as the reason for
  // showing nothing.
  const QString padded =
      QStringLiteral(R"({"action":"done",)") + QString(24001 - 30, u' ') + QStringLiteral(R"("summary":"S")");
  ASSERT_GT(padded.size(), 24000);
  EXPECT_EQ(preview(padded), "<none>");
}

TEST(AgentAnswerPreviewTest, NoPrefixOfAReplyShowsTextPastAnUnreadAddress) {
  const QString summary =
      QStringLiteral("Read https://news.test/story (then https://unread.test/x) and \u00e9\U0001F600.");
  const QString reply = QStringLiteral(R"({"action":"done","success":true,"summary":")") + summary +
                        QStringLiteral(R"(","evidence":"e","sources":["https://news.test/story"]})");
  const QString shown = QStringLiteral("Read https://news.test/story (then ");

  QString last;
  // Starts with an empty reply and ends with the complete one. The emoji takes two QChars, so one
  // of the cuts falls in the middle of it.
  for (qsizetype length = 0; length <= reply.size(); ++length) {
    const std::optional<QString> result =
        AgentPlannerProtocol::visibleAnswerPreview(reply.left(length), kRead);
    if (result) {
      EXPECT_TRUE(summary.startsWith(*result)) << length << ": " << result->toStdString();
      EXPECT_FALSE(result->contains(u"://unread")) << length << ": " << result->toStdString();
      last = *result;
    }
  }
  // The last preview stops right before the unread address and keeps the open bracket in front of
  // it.
  EXPECT_EQ(last, shown);
}

}  // namespace
