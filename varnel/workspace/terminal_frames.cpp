/*
 * Translates between the terminal socket's text frames and the lines the terminal shows. An
 * incoming frame is classified by readTerminalFrame, output text can be cut by splitTerminalChunk,
 * and appendTerminalLines joins lines under the limit. The functions keep no state.
 */
#include "varnel/workspace/terminal_frames.h"

#include "foundation/errors.h"
#include "foundation/json.h"

#include <algorithm>

namespace varnel::workspace {

namespace {

using foundation::Json;

// A string gives its bare content, without quotes; another value, such as 42 or an object, gives
// its JSON text.
QString textForm(const Json& value) {
  return value.is_string() ? foundation::toQString(value) : foundation::dumpJson(value);
}

bool hasType(const Json& frame, const char* type) {
  const auto found = frame.find("type");
  return found != frame.end() && found->is_string() && found->get<std::string>() == type;
}

// The member when present and not null.
const Json* member(const Json& frame, const char* key) {
  const auto found = frame.find(key);
  return found == frame.end() || found->is_null() ? nullptr : &*found;
}

}  // namespace

TerminalFrame readTerminalFrame(const QString& frame) {
  Json decoded;
  try {
    decoded = foundation::parseJson(frame);
  } catch (const foundation::FormatError&) {
    return {TerminalFrame::Kind::output, frame};
  }
  // Output such as a bare 42 is valid JSON but no frame, so it is shown as it came.
  if (!decoded.is_object()) return {TerminalFrame::Kind::output, frame};
  if (hasType(decoded, "stdout")) {
    if (const Json* data = member(decoded, "data")) return {TerminalFrame::Kind::output, textForm(*data)};
    // A stdout frame whose data is absent or null is ignored, not shown as an empty line.
    return {};
  }
  if (hasType(decoded, "error")) {
    if (const Json* message = member(decoded, "message"))
      return {TerminalFrame::Kind::error, textForm(*message)};
  }
  return {};
}

QString terminalInputFrame(const QString& line) {
  return foundation::dumpJson(Json{{"type", "stdin"}, {"data", foundation::jsonString(line + u'\n')}});
}

QStringList splitTerminalChunk(const QString& text) {
  QStringList lines = text.split(u'\n');
  // "a\nb\n" gives a and b, while "a\n\n" keeps one empty line. Empty text splits into one empty
  // piece and so gives no lines.
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QStringList appendTerminalLines(const QStringList& lines, const QStringList& added) {
  // Returning here also keeps the subtraction below from going negative. With 480 lines and 30
  // added, 470 are kept and the oldest 10 dropped.
  if (added.size() >= kMaxTerminalLines) return added.mid(added.size() - kMaxTerminalLines);
  const qsizetype keep = std::min(lines.size(), kMaxTerminalLines - added.size());
  QStringList result = lines.mid(lines.size() - keep);
  result.append(added);
  return result;
}

}  // namespace varnel::workspace
