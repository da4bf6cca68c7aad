#pragma once

#include <QString>
#include <QStringList>

namespace varnel::workspace {

// The terminal keeps no more lines than this; the oldest go first.
inline constexpr qsizetype kMaxTerminalLines = 500;

// What one incoming frame of the terminal's socket asks for.
struct TerminalFrame {
  enum class Kind {
    // Output text, added as lines (also the text of a frame that is not a JSON object).
    output,
    // A failure the backend reported: one line, and the terminal no longer takes input.
    error,
    ignored,
  };
  Kind kind = Kind::ignored;
  QString text{};
};

TerminalFrame readTerminalFrame(const QString& frame);

// The frame that sends one command line: {"type":"stdin","data": the line and "\n"}.
QString terminalInputFrame(const QString& line);

// The lines of an output chunk: split at every line feed, without the empty piece after a final one.
// Carriage returns stay in the lines.
QStringList splitTerminalChunk(const QString& text);

// `lines` followed by `added`, keeping the last kMaxTerminalLines.
QStringList appendTerminalLines(const QStringList& lines, const QStringList& added);

}  // namespace varnel::workspace
