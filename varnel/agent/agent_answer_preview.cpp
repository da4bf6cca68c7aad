/*
 * Pulls the summary out of an agent reply whose JSON is still arriving. extract() removes the
 * fence and walks the members of the outer object; string() reads text that may be cut off, and
 * valueEnd() finds where other values end so that acceptableValue() can parse them. Text that
 * breaks the expected shape gives null at once, while text that merely stops ends the loop and
 * keeps what was read. Nothing is stored between calls, so each call scans the reply from the
 * start.
 */
#include "varnel/agent/agent_answer_preview.h"

#include "foundation/errors.h"
#include "foundation/json.h"
#include "varnel/agent/agent_planner_protocol.h"
#include "varnel/agent/reply_fence.h"

#include <QSet>

namespace varnel::agent {

namespace {

// Counted in UTF-16 units of the decoded text, and applied to a cut-off summary too.
constexpr qsizetype kMaxSummaryLength = 8000;

// Only the four characters JSON allows between tokens; QChar::isSpace would accept more.
bool isJsonSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Returns text.size() when only space is left, which callers take as "not arrived yet".
qsizetype skipSpace(const QString& text, qsizetype position) {
  while (position < text.size() && isJsonSpace(text.at(position))) {
    ++position;
  }
  return position;
}

int hexValue(QChar c) {
  if (c >= u'0' && c <= u'9') {
    return c.unicode() - u'0';
  }
  if (c >= u'a' && c <= u'f') {
    return c.unicode() - u'a' + 10;
  }
  if (c >= u'A' && c <= u'F') {
    return c.unicode() - u'A' + 10;
  }
  return -1;
}

// The escape 'u' is absent because string() handles it before asking here.
std::optional<char16_t> simpleEscape(QChar c) {
  switch (c.unicode()) {
    case u'"':
      return u'"';
    case u'\\':
      return u'\\';
    case u'/':
      return u'/';
    case u'b':
      return u'\b';
    case u'f':
      return u'\f';
    case u'n':
      return u'\n';
    case u'r':
      return u'\r';
    case u't':
      return u'\t';
    default:
      return std::nullopt;
  }
}

// Whether a small value ("success" or "sources") is what a done object may hold.
bool acceptableValue(const QString& key, const QString& valueText) {
  foundation::Json value;
  try {
    value = foundation::parseJson(valueText);
  } catch (const foundation::FormatError&) {
    return false;
  }
  if (key == u"success") {
    return value.is_boolean();
  }
  // Only "sources" gets this far: an array of at most nine strings, possibly empty.
  if (!value.is_array() || value.size() > 9) {
    return false;
  }
  for (const auto& item : value) {
    if (!item.is_string()) {
      return false;
    }
  }
  return true;
}

}  // namespace

// For example, {"action":"done","summary":"Hel gives "Hel": the action is complete and accepted,
// then the summary is stored before the loop stops at its missing end.
std::optional<QString> AgentAnswerPreview::extract(const QString& partialReply) {
  static const QSet<QString> kAllowedKeys = {QStringLiteral("action"), QStringLiteral("success"),
                                             QStringLiteral("summary"), QStringLiteral("evidence"),
                                             QStringLiteral("sources")};
  if (partialReply.size() > AgentPlannerProtocol::kMaxReplyLength) {
    return std::nullopt;
  }
  const QString text = withoutReplyFence(partialReply);
  if (!text.startsWith(u'{')) {
    return std::nullopt;
  }
  std::optional<QString> action;
  std::optional<QString> summary;
  QSet<QString> seen;
  const qsizetype end = text.size();
  qsizetype position = 1;
  // Each pass reads one member; `break` stops at text that has not arrived yet.
  while (true) {
    position = skipSpace(text, position);
    if (position == end) {
      break;
    }
    if (text.at(position) == u'}') {
      // Only space may follow the closing brace.
      if (skipSpace(text, position + 1) != end) {
        return std::nullopt;
      }
      break;
    }
    const std::optional<PartialString> key = string(text, position);
    if (!key) {
      return std::nullopt;
    }
    // A cut-off key cannot be judged yet, so it ends the scan without spoiling a summary already
    // read.
    if (!key->complete) {
      break;
    }
    // A repeated key is refused just like an unknown one.
    if (!kAllowedKeys.contains(key->text) || seen.contains(key->text)) {
      return std::nullopt;
    }
    seen.insert(key->text);
    position = skipSpace(text, key->end);
    if (position == end) {
      break;
    }
    if (text.at(position) != u':') {
      return std::nullopt;
    }
    position = skipSpace(text, position + 1);
    if (position == end) {
      break;
    }
    if (key->text == u"success" || key->text == u"sources") {
      // Even a full "true" at the very end counts as unfinished until a comma or bracket follows
      // it.
      const std::optional<qsizetype> valueEnd = AgentAnswerPreview::valueEnd(text, position);
      if (!valueEnd) {
        break;
      }
      if (!acceptableValue(key->text, text.mid(position, *valueEnd - position))) {
        return std::nullopt;
      }
      position = *valueEnd;
    } else {
      // The remaining keys must hold strings; "evidence" is read only to check it and step over
      // it.
      const std::optional<PartialString> value = string(text, position);
      if (!value) {
        return std::nullopt;
      }
      if (key->text == u"action") {
        // A partial "do" may still become "done", so the comparison waits for the closing quote.
        if (!value->complete) {
          break;
        }
        if (value->text != u"done") {
          return std::nullopt;
        }
        action = value->text;
      } else if (key->text == u"summary") {
        if (value->text.size() > kMaxSummaryLength) {
          return std::nullopt;
        }
        // Stored even when incomplete, since the growing text is what the preview shows.
        summary = value->text;
      }
      if (!value->complete) {
        break;
      }
      position = value->end;
    }
    position = skipSpace(text, position);
    if (position == end) {
      break;
    }
    if (text.at(position) == u',') {
      position = skipSpace(text, position + 1);
      if (position == end) {
        break;
      }
      // Refuses a trailing comma, which the top of the loop would otherwise take for a normal end.
      if (text.at(position) == u'}') {
        return std::nullopt;
      }
    } else if (text.at(position) != u'}') {
      return std::nullopt;
    }
  }
  return action ? summary : std::nullopt;
}

// Null means the text cannot be a JSON string; a result with complete unset means it ran out
// first, and holds the characters decoded so far.
std::optional<AgentAnswerPreview::PartialString> AgentAnswerPreview::string(const QString& text,
                                                                            qsizetype position) {
  if (position >= text.size() || text.at(position) != u'"') {
    return std::nullopt;
  }
  PartialString result;
  qsizetype at = position + 1;
  const qsizetype end = text.size();
  while (at < end) {
    const QChar c = text.at(at);
    if (c == u'"') {
      result.complete = true;
      ++at;
      break;
    }
    // JSON requires control characters to be escaped inside strings.
    if (c.unicode() < 0x20) {
      return std::nullopt;
    }
    if (c != u'\\') {
      result.text.append(c);
      ++at;
      continue;
    }
    // The character after the backslash has not arrived, so the escape is left out for now.
    if (at + 1 == end) {
      break;
    }
    const QChar escaped = text.at(at + 1);
    if (escaped != u'u') {
      const std::optional<char16_t> replacement = simpleEscape(escaped);
      if (!replacement) {
        return std::nullopt;
      }
      result.text.append(QChar(*replacement));
      at += 2;
      continue;
    }
    char16_t unit = 0;
    qsizetype digits = 0;
    for (; digits < 4 && at + 2 + digits < end; ++digits) {
      const int value = hexValue(text.at(at + 2 + digits));
      if (value < 0) {
        return std::nullopt;
      }
      unit = static_cast<char16_t>(unit * 16 + value);
    }
    if (digits < 4) {
      break;
    }
    result.text.append(QChar(unit));
    at += 6;
  }
  result.end = at;
  // A high surrogate at the end is half a character whose other half may still be on its way;
  // showing it would give a broken glyph.
  if (!result.text.isEmpty() && result.text.back().isHighSurrogate()) {
    result.text.chop(1);
  }
  return result;
}

// From the start of ["a,b"],"x" this returns 7: the comma inside the quotes is skipped, the
// bracket brings the depth back to 0, and the next comma ends the value.
std::optional<qsizetype> AgentAnswerPreview::valueEnd(const QString& text, qsizetype position) {
  bool inString = false;
  bool escaped = false;
  int depth = 0;
  for (qsizetype at = position; at < text.size(); ++at) {
    const QChar c = text.at(at);
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == u'\\') {
        escaped = true;
      } else if (c == u'"') {
        inString = false;
      }
      continue;
    }
    if (c == u'"') {
      inString = true;
    } else if (c == u'[' || c == u'{') {
      // Brackets are counted without matching their kinds; a mismatch is left to parseJson.
      ++depth;
    } else if (c == u']' || c == u'}') {
      // A closing bracket at depth 0 belongs to the object around the value.
      if (depth == 0) {
        return at;
      }
      --depth;
    } else if (c == u',' && depth == 0) {
      return at;
    }
  }
  return std::nullopt;
}

}  // namespace varnel::agent
