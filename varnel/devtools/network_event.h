#pragma once

#include <QList>
#include <QString>

namespace varnel::devtools {

// One page load the browser recorded: the loaded page's address.
struct NetworkEvent {
  QString url;
};

using NetworkEvents = QList<NetworkEvent>;

}  // namespace varnel::devtools
