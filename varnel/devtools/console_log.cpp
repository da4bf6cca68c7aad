/*
 * Merges the browser's messages and the console's own lines into one list. seen_ decides by object
 * address which browser messages are new, and sync() prunes it at the end so that it does not keep
 * growing with the messages.
 */
#include "varnel/devtools/console_log.h"

#include <QSet>

namespace varnel::devtools {

void ConsoleLog::sync(const ConsoleMessages& browserMessages) {
  // The browser's list is newest first, so [c, b, a] is walked backwards and added as a, b, c.
  for (auto it = browserMessages.crbegin(); it != browserMessages.crend(); ++it) {
    const ConsoleMessagePtr& message = *it;
    if (!message || seen_.contains(message.get())) continue;
    seen_.insert(message.get(), message);
    entries_.append(message);
  }
  if (entries_.size() > kMaxEntries) entries_.remove(0, entries_.size() - kMaxEntries);
  // Pruning comes after the cap: a dropped line stays in seen_ while the browser lists it, or the
  // next sync() would add it again.
  QSet<const ConsoleMessage*> kept;
  for (const ConsoleMessagePtr& message : entries_) kept.insert(message.get());
  for (const ConsoleMessagePtr& message : browserMessages) kept.insert(message.get());
  for (auto it = seen_.begin(); it != seen_.end();) {
    it = kept.contains(it.key()) ? std::next(it) : seen_.erase(it);
  }
}

// The cap is not applied here but at the next sync().
void ConsoleLog::append(const QString& level, const QString& text) {
  entries_.append(std::make_shared<const ConsoleMessage>(ConsoleMessage{level, text}));
}

ConsoleMessages ConsoleLog::visible(LevelFilter level, const QString& query) const {
  // An empty string means no level filter; "input" and "result" lines are shown only then.
  const QString wanted = level == LevelFilter::errors     ? QStringLiteral("error")
                         : level == LevelFilter::warnings ? QStringLiteral("warn")
                         : level == LevelFilter::info     ? QStringLiteral("info")
                                                          : QString();
  const QString needle = query.toLower();
  ConsoleMessages shown;
  for (const ConsoleMessagePtr& entry : entries_) {
    if (!wanted.isEmpty() && entry->level != wanted) continue;
    if (!needle.isEmpty() && !entry->text.toLower().contains(needle)) continue;
    shown.append(entry);
  }
  return shown;
}

}  // namespace varnel::devtools
