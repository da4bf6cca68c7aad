/*
 * Times four kinds of workspace work: merging file listings, taking in terminal output, colouring
 * a whole source text, and recolouring after a typed character. Input comes from counters alone,
 * through entries() and sourceFile() or a plain loop, so every run measures the same data. Each
 * benchmark builds its input before the state loop, because only the loop body is timed.
 */
#include "varnel/workspace/code_highlighter.h"
#include "varnel/workspace/terminal_frames.h"
#include "varnel/workspace/workspace_listing.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

using namespace varnel::workspace;
using varnel::WorkspaceFile;

QList<WorkspaceFile> entries(const QString& folder, int count, int directoryEvery) {
  QList<WorkspaceFile> files;
  for (int i = 0; i < count; ++i) {
    // 7919 is a prime that shares no factor with 20000 or 2500, so the names come out shuffled but
    // without duplicates: with count 2500, i = 1 gives entry-419. With directoryEvery 5 and these
    // counts, a number divisible by 5 is a directory in either list, so a path listed twice agrees
    // on its kind.
    files.append(
        {QStringLiteral("/w/%1/entry-%2.js").arg(folder).arg((i * 7919) % count), i % directoryEvery == 0});
  }
  return files;
}

// A folder of 5,000 entries, half of them already listed, merged into 20,000 listed entries.
void listingMergedAndSorted(benchmark::State& state) {
  const QList<WorkspaceFile> listed = mergeWorkspaceFiles({}, entries(QStringLiteral("a"), 20000, 5));
  QList<WorkspaceFile> incoming = entries(QStringLiteral("a"), 2500, 5);
  // Folder "a" repeats numbers 0 to 2499, which the 20,000 listed entries already hold; folder "b"
  // shares no path with them.
  incoming.append(entries(QStringLiteral("b"), 2500, 5));
  for (auto _ : state) {
    benchmark::DoNotOptimize(mergeWorkspaceFiles(listed, incoming));
  }
}
BENCHMARK(listingMergedAndSorted)->Unit(benchmark::kMillisecond);

// A 10,000-line output chunk taken into a full terminal in one change.
void outputChunkOf10000Lines(benchmark::State& state) {
  QStringList shown;
  for (int i = 0; i < kMaxTerminalLines; ++i) shown.append(QStringLiteral("earlier line %1").arg(i));
  QString chunk;
  for (int i = 0; i < 10000; ++i) chunk += QStringLiteral("output line number %1 of the command\n").arg(i);
  // Framed once outside the loop, so the timing covers reading the frame, splitting it and
  // appending the lines.
  const QString frame = terminalInputFrame(chunk);
  for (auto _ : state) {
    const TerminalFrame read = readTerminalFrame(frame);
    benchmark::DoNotOptimize(appendTerminalLines(shown, splitTerminalChunk(read.text)));
  }
}
BENCHMARK(outputChunkOf10000Lines)->Unit(benchmark::kMillisecond);

// Repeats a cycle of five lines. The block comment opened on the second line closes on the third,
// so colouring a line can depend on the one before it.
QString sourceFile(int lines) {
  QString text;
  for (int i = 0; i < lines; ++i) {
    switch (i % 5) {
      case 0:
        text += QStringLiteral("import { part%1 } from './module%1'; // line %1\n").arg(i);
        break;
      case 1:
        text += QStringLiteral("/* block comment %1\n").arg(i);
        break;
      case 2:
        text += QStringLiteral("   still inside 'the' comment */ const value%1 = %1;\n").arg(i);
        break;
      case 3:
        text += QStringLiteral("async function run%1() { return await fetch(\"/api/%1\"); }\n").arg(i);
        break;
      default:
        text += QStringLiteral("if (x%1 > 10) { let y = 'text'; } else { var z = 3.5; }\n").arg(i);
    }
  }
  return text;
}

void colouring10000Lines(benchmark::State& state) {
  QTextDocument document;
  document.setPlainText(sourceFile(10000));
  CodeHighlighter highlighter(&document);
  for (auto _ : state) {
    highlighter.rehighlight();
  }
}
BENCHMARK(colouring10000Lines)->Unit(benchmark::kMillisecond);

// One character typed in the middle of a 10,000-line file, outside any comment.
void keystrokeIn10000Lines(benchmark::State& state) {
  QPlainTextEdit editor;
  CodeHighlighter highlighter(editor.document());
  editor.setPlainText(sourceFile(10000));
  // The first colouring waits for the event loop.
  QTest::qWait(5);
  // Block numbers start at 0, so this is the line made with i = 5003: 5003 % 5 is 3, the async
  // function line just after a comment has closed. The line grows by one character per iteration.
  QTextCursor cursor(editor.document()->findBlockByNumber(5003));
  cursor.movePosition(QTextCursor::EndOfBlock);
  for (auto _ : state) {
    cursor.insertText(QStringLiteral("x"));
  }
}
BENCHMARK(keystrokeIn10000Lines)->Unit(benchmark::kMicrosecond);

}  // namespace
