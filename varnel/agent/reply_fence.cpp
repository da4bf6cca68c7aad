/*
 * Strips a Markdown code fence from a reply by narrowing a view over it, and copies the text only
 * once, on return.
 */
#include "varnel/agent/reply_fence.h"

namespace varnel::agent {

QString withoutReplyFence(const QString& reply) {
  static const QString kFence = QStringLiteral("```");
  QStringView text = QStringView(reply).trimmed();
  if (text.startsWith(kFence)) {
    text = text.mid(kFence.size());
    if (text.startsWith(u"json")) {
      text = text.mid(4);
    }
    while (!text.isEmpty() && text.front().isSpace()) {
      text = text.mid(1);
    }
  }
  // This looks at what the opening step left, so a reply of only "```" is already empty here and
  // its characters are not taken off twice.
  if (text.endsWith(kFence)) {
    text.chop(kFence.size());
    while (!text.isEmpty() && text.back().isSpace()) {
      text.chop(1);
    }
  }
  return text.toString();
}

}  // namespace varnel::agent
