#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QLocalSocket;

namespace host::linux {

// The running instance's end of the hand-off: a local socket in the user's private folder, listening
// exactly while the main window is ready for hand-offs. Connections from other users are closed
// unread. Each connection carries one message, answered with one byte once the receiver has decided.
class HandOffServer : public QObject {
 public:
  // Decides on a URL that passed the message checks; true accepts it.
  using Receiver = std::function<bool(const std::string& url)>;

  HandOffServer(QString socketPath, Receiver receiver, QObject* parent = nullptr);
  ~HandOffServer() override;

  // Starts listening, replacing a socket file left by an instance that ended without removing it (the
  // caller owns the profile lock, so no live instance listens there).
  bool listen();
  // Stops listening and removes the socket file; open connections are dropped unanswered.
  void stop();
  bool isListening() const { return server_.isListening(); }

 private:
  void acceptConnections();
  void serve(QLocalSocket* socket);

  QString socketPath_;
  Receiver receiver_;
  QLocalServer server_;
};

}  // namespace host::linux
