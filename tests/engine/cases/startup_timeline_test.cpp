/*
 * Checks the startup timeline by letting it write real files in a temporary folder and reading
 * them back as raw lines. The timeline lives in a scope that closes before the file is read, and
 * wall clock readings on both sides of that scope bound the times it may have written. A second
 * case covers paths that cannot be used, where the timeline reports itself off and recording has
 * no effect.
 */
#include "engine/startup_timeline.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using engine::StartupTimeline;

QList<QByteArray> linesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QList<QByteArray> lines = file.readAll().split('\n');
  // A newline at the end of the file leaves an empty piece after the split, so "a\nb\n" gives
  // three pieces but two lines.
  lines.removeAll(QByteArray());
  return lines;
}

TEST(StartupTimelineTest, EachPhaseIsWrittenAtItsFirstMarkWithTimesFromTheProcessStart) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("timeline.txt"));
  // What an earlier start left there goes.
  QFile earlier(path);
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("first-frame 5 5\n");
  earlier.close();

  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  {
    StartupTimeline timeline(path);
    ASSERT_TRUE(timeline.enabled());
    timeline.record(engine::startup_phase::kFirstFrame);
    timeline.record(engine::startup_phase::kViewCreated);
    // A second window or view does not move a phase.
    timeline.record(engine::startup_phase::kFirstFrame);
  }
  const qint64 after = QDateTime::currentMSecsSinceEpoch();

  const QList<QByteArray> lines = linesOf(path);
  ASSERT_EQ(lines.size(), 3);
  const QList<QByteArray> start = lines[0].split(' ');
  ASSERT_EQ(start.size(), 3);
  EXPECT_EQ(start[0], "process-start");
  EXPECT_EQ(start[1], "0");
  const qint64 processStart = start[2].toLongLong();
  // The process started before this test did, not when the timeline was opened.
  EXPECT_LE(processStart, before);
  // One hour in milliseconds. Text that is not a number comes back from toLongLong as 0, which
  // passes the check above and fails this one.
  EXPECT_GT(processStart, before - 3600 * 1000);

  qint64 previous = 0;
  const char* phases[] = {"first-frame", "view-created"};
  for (int index = 0; index < 2; ++index) {
    const QList<QByteArray> parts = lines[index + 1].split(' ');
    ASSERT_EQ(parts.size(), 3) << lines[index + 1].constData();
    EXPECT_EQ(parts[0], phases[index]);
    const qint64 sinceStart = parts[1].toLongLong();
    const qint64 at = parts[2].toLongLong();
    EXPECT_EQ(at - processStart, sinceStart);
    EXPECT_GE(at, before);
    EXPECT_LE(at, after);
    EXPECT_GE(sinceStart, previous);
    previous = sinceStart;
  }
}

TEST(StartupTimelineTest, WithoutAUsableFileNothingIsWritten) {
  QTemporaryDir dir;
  for (const QString& path : {QString(), dir.filePath(QStringLiteral("missing/folder/timeline.txt"))}) {
    StartupTimeline timeline(path);
    EXPECT_FALSE(timeline.enabled()) << path.toStdString();
    timeline.record(engine::startup_phase::kFirstFrame);
  }
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing"))));
}

}  // namespace
