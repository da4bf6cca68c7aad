#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace varnel::devtools {

// One line of the browser's console list. Messages have no value equality: two are the same only when
// they are the same object, which is how the console recognises what it has already taken over.
struct ConsoleMessage {
  QString level;
  QString text;
};

using ConsoleMessagePtr = std::shared_ptr<const ConsoleMessage>;
// Newest first, as the browser keeps it.
using ConsoleMessages = QList<ConsoleMessagePtr>;

}  // namespace varnel::devtools
