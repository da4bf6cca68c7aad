#pragma once

#include "host/browser_link.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalSocket;

namespace host::linux {

// The running instance's end of the hand-off: local sockets in the user's private folders, listening
// exactly while the main window is ready for hand-offs. Connections from other users are closed
// unread. Each connection carries one message, answered with one byte once the receiver has decided.
//
// A later start that waited in vain (this instance was stopped, or its UI thread held up) has told its
// user that the hand-off failed, though its message may still wait here unread. So an accepted link is
// taken only once the answer reached a start that still waits for it, never after it gave up.
class HandOffServer : public QObject {
 public:
  // Decides on a link that passed the message checks; true accepts it.
  using Decide = std::function<bool(const BrowserLink& link)>;
  // Takes an accepted link once the later start has the answer.
  using Take = std::function<void(const BrowserLink& link)>;

  // Empty paths are left out.
  HandOffServer(const QStringList& socketPaths, Decide decide, Take take, QObject* parent = nullptr);
  ~HandOffServer() override;

  // Starts listening at every path where it can, replacing a socket file left by an instance that ended
  // without removing it; a socket where a live listener answers is left to it. True when it listens at
  // one at least.
  bool listen();
  // Stops listening and removes the socket files; open connections are dropped unanswered.
  void stop();
  bool isListening() const;

 private:
  void acceptConnections(QLocalServer* server);
  void serve(QLocalSocket* socket);

  struct Place {
    QString path;
    std::unique_ptr<QLocalServer> server;
  };

  Decide decide_;
  Take take_;
  std::vector<Place> places_;
};

}  // namespace host::linux
