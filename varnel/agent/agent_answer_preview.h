#pragma once

#include <QString>

#include <optional>

namespace varnel::agent {

// The summary of a finished-task reply while it is still streaming, read from the incomplete JSON
// received so far. Anything that is not on its way to being a done object with the action written
// before the summary gives nothing. One pass over the text; never raises.
class AgentAnswerPreview {
 public:
  static std::optional<QString> extract(const QString& partialReply);

 private:
  struct PartialString {
    QString text;
    qsizetype end = 0;  // just after the closing quote, or where reading stopped
    bool complete = false;
  };

  // A JSON string starting at `position` that may be cut off by the end of the text.
  static std::optional<PartialString> string(const QString& text, qsizetype position);
  // Where the JSON value starting at `position` ends: the first "," or closing bracket outside it.
  static std::optional<qsizetype> valueEnd(const QString& text, qsizetype position);
};

}  // namespace varnel::agent
