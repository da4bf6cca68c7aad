#pragma once

#include "varnel/devtools/console_message.h"

#include <QHash>
#include <QString>

namespace varnel::devtools {

// The console's lines and which browser messages it has taken over. Lines are kept oldest first.
class ConsoleLog {
 public:
  static constexpr qsizetype kMaxEntries = 1000;

  enum class LevelFilter { all, errors, warnings, info };

  // Takes over the browser messages not seen yet, oldest first, keeps the last 1000 lines, and
  // forgets messages that are neither shown nor listed any more. A message cleared from the console
  // or dropped by the cap while the browser still lists it never comes back.
  void sync(const ConsoleMessages& browserMessages);
  void append(const QString& level, const QString& text);
  // Empties the lines; what was seen stays seen.
  void clear() { entries_.clear(); }

  const ConsoleMessages& entries() const { return entries_; }
  // The lines of the level filter whose lower-cased text contains the lower-cased query.
  ConsoleMessages visible(LevelFilter level, const QString& query) const;

 private:
  ConsoleMessages entries_;
  // Seen messages by identity; holding them keeps an address from naming another message later.
  QHash<const ConsoleMessage*, ConsoleMessagePtr> seen_;
};

}  // namespace varnel::devtools
