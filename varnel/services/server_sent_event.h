#pragma once

#include <QString>

namespace varnel::services {

// One event of a server-sent event stream: its name ("message" unless the event named itself) and its
// data lines joined by line feeds.
struct ServerSentEvent {
  QString event;
  QString data;
};

}  // namespace varnel::services
