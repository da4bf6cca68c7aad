/*
 * Runs the remote workspace session and publishes its progress as WorkspaceState. connect()
 * obtains the connection that the file operations need, and after storing it starts
 * openTerminal(), whose socket then feeds lines into the state through its signals. The operations
 * note the session number and a lifetime token before they wait, and check both through
 * isCurrent() before they apply an answer. connect(), disconnect() and dispose() advance that
 * number, which is how answers still on their way are retired.
 */
#include "varnel/workspace/workspace_notifier.h"

#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "foundation/url.h"
#include "varnel/services/varnel_api.h"
#include "varnel/workspace/terminal_frames.h"
#include "varnel/workspace/workspace_listing.h"

#include <QUrlQuery>
#include <QWebSocket>

namespace varnel::workspace {

namespace {

using foundation::Json;

// Rethrows the stored exception to sort it by type. The UserError handler comes first, so its own
// message() is used even if the general handler would match as well.
QString failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const foundation::UserError& error) {
    return error.message();
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return QStringLiteral("The workspace request failed.");
  }
}

// "sessionId" and "cwd" of the connect answer: absent or null give "" and "/", other kinds fail.
WorkspaceConnection connectionOf(const Json& answer) {
  foundation::requireObjectValue(answer);
  return {foundation::optionalString(answer, "sessionId").value_or(QString()),
          foundation::optionalString(answer, "cwd").value_or(QStringLiteral("/"))};
}

// The arguments are taken by value, so the coroutine keeps the client and the session id alive
// after disconnect() has returned and reset the state.
QCoro::Task<void> closeQuietly(std::shared_ptr<services::WorkspaceBackend> api, QString sessionId) {
  try {
    co_await api->closeWorkspace(std::move(sessionId));
  } catch (...) {
    // The session ends here either way; the backend forgets it when it times out.
  }
}

}  // namespace

WorkspaceNotifier::WorkspaceNotifier(ClientReader client)
    : foundation::StateHolder<WorkspaceState>(WorkspaceState{}), client_(std::move(client)) {}

// Only the terminal needs closing here: its socket has no parent, and its handlers capture this
// object.
WorkspaceNotifier::~WorkspaceNotifier() { closeTerminal(); }

std::shared_ptr<services::WorkspaceBackend> WorkspaceNotifier::client() const {
  return client_ ? client_() : nullptr;
}

bool WorkspaceNotifier::isCurrent(const foundation::async::LifetimeToken& alive, quint64 session) const {
  // The token is tested first, so the session number is not read once the lifetime has ended.
  return alive && sessions_.isCurrent(session);
}

void WorkspaceNotifier::apply(const WorkspaceState::Changes& changes) { set(state().copyWith(changes)); }

QCoro::Task<void> WorkspaceNotifier::connect() {
  const auto api = client();
  if (!api) co_return;
  // The old terminal goes before the session number moves on, so its socket cannot write lines
  // into the new session.
  closeTerminal();
  const quint64 session = sessions_.advance();
  const auto alive = lifetime_.token();
  apply({.isConnecting = true, .clearError = true});
  std::optional<QString> failure;
  try {
    const Json answer = co_await api->connectWorkspace();
    if (!isCurrent(alive, session)) co_return;
    const WorkspaceConnection connection = connectionOf(answer);
    const auto files = answer.find("files");
    // The first list is stored in the order received; it gets sorted only once loadFiles() merges
    // into it.
    apply(
        {.connection = connection,
         .files = files == answer.end() ? QList<WorkspaceFile>() : mapWorkspaceFiles(*files, connection.cwd),
         .isConnecting = false});
    // Started after the connection is stored and not awaited, so the files are usable while the
    // terminal is still opening, and a terminal failure does not fail the connect.
    foundation::spawn(openTerminal(api, connection.sessionId),
                      QStringLiteral("Opening the workspace terminal"));
  } catch (...) {
    failure = failureText(std::current_exception());
  }
  if (failure && isCurrent(alive, session)) apply({.isConnecting = false, .error = failure});
}

QCoro::Task<void> WorkspaceNotifier::loadFiles(QString path) {
  const auto api = client();
  if (!api || !state().connection) co_return;
  // Reads the number without advancing it: a listing belongs to the running session, and several
  // can be under way at once.
  const quint64 session = sessions_.current();
  const auto alive = lifetime_.token();
  std::optional<QString> failure;
  try {
    const Json listing = co_await api->listWorkspaceFiles(state().connection->sessionId, path);
    if (!isCurrent(alive, session)) co_return;
    // The client hands the listing over as objects: any other element fails the whole listing.
    for (const Json& entry : listing) foundation::requireObjectValue(entry);
    // The list is read from the state after the wait, not before it. If two directories are loaded
    // together, the second answer merges into the result of the first instead of overwriting it.
    apply({.files = mergeWorkspaceFiles(state().files, mapWorkspaceFiles(listing, path))});
  } catch (...) {
    failure = failureText(std::current_exception());
  }
  if (failure && isCurrent(alive, session)) apply({.error = failure});
}

QCoro::Task<void> WorkspaceNotifier::openFile(QString path) {
  const auto api = client();
  if (!api || !state().connection) co_return;
  const quint64 session = sessions_.current();
  // Each open takes a new read number. If file A is opened as read 1 and B as read 2, a late
  // answer for A finds latestRead_ at 2 and is dropped, whether it brings text or an error.
  const quint64 read = ++latestRead_;
  const auto alive = lifetime_.token();
  // The path changes at once, but contentPath follows only with the text. Until then the two can
  // differ, which tells that the content held still belongs to the earlier file.
  apply({.currentFilePath = path, .isLoadingFile = true, .fileReadFailed = false, .clearError = true});
  std::optional<QString> failure;
  try {
    const QString text = co_await api->readWorkspaceFile(state().connection->sessionId, path);
    if (!isCurrent(alive, session) || read != latestRead_) co_return;
    apply({.currentFileContent = text, .contentPath = path, .isLoadingFile = false});
  } catch (...) {
    failure = failureText(std::current_exception());
  }
  if (failure && isCurrent(alive, session) && read == latestRead_) {
    apply({.isLoadingFile = false, .fileReadFailed = true, .error = failure});
  }
}

QCoro::Task<void> WorkspaceNotifier::saveFile(QString path, QString content) {
  const auto api = client();
  if (!api || !state().connection) co_return;
  const quint64 session = sessions_.current();
  const auto alive = lifetime_.token();
  std::optional<QString> failure;
  try {
    co_await api->writeWorkspaceFile(state().connection->sessionId, path, content);
    if (!isCurrent(alive, session)) co_return;
    // The user may have opened another file while the write was running; then the saved text must
    // not replace what is shown for that one.
    if (state().currentFilePath == path) apply({.currentFileContent = content, .contentPath = path});
  } catch (...) {
    failure = failureText(std::current_exception());
  }
  if (failure && isCurrent(alive, session)) apply({.error = failure});
}

void WorkspaceNotifier::disconnect() {
  const auto api = client();
  if (state().connection && api) {
    // The session id has to be taken from the state before the reset below clears it.
    foundation::spawn(closeQuietly(api, state().connection->sessionId),
                      QStringLiteral("Closing the workspace session"));
  }
  closeTerminal();
  sessions_.advance();
  set(WorkspaceState{});
}

void WorkspaceNotifier::dispose() {
  // Pending operations are cut off first, by the session number and then by the lifetime, so that
  // none of them applies a change after the base class is disposed.
  closeTerminal();
  sessions_.advance();
  lifetime_.end();
  // The reader holds on to the container's provider: let go of it, so neither keeps the other alive.
  client_ = nullptr;
  foundation::StateHolder<WorkspaceState>::dispose();
}

QCoro::Task<void> WorkspaceNotifier::openTerminal(std::shared_ptr<services::WorkspaceBackend> api,
                                                  QString sessionId) {
  // A backend that gives no session id offers no terminal; the rest of the workspace works without
  // one.
  if (sessionId.isEmpty()) co_return;
  const quint64 session = sessions_.current();
  const auto alive = lifetime_.token();
  std::optional<QString> failure;
  try {
    const QString address = co_await api->workspaceTerminalUri(sessionId);
    if (!isCurrent(alive, session)) co_return;
    // An address that is not usable throws here and ends in the handler below, as a failed request
    // does.
    startSocket(address);
  } catch (...) {
    failure = failureText(std::current_exception());
  }
  if (failure && isCurrent(alive, session)) {
    apply({.terminalConnected = false});
    addTerminalOutput(QStringLiteral("[terminal unavailable] ") + *failure);
  }
}

void WorkspaceNotifier::startSocket(const QString& address) {
  const std::optional<QUrl> url = foundation::parseUrl(address);
  if (!url || (url->scheme() != u"ws" && url->scheme() != u"wss")) {
    throw foundation::FormatError(QStringLiteral("The terminal address is not a WebSocket address."));
  }
  // Created without a parent: closeTerminal() is the place that deletes it.
  auto* socket = new QWebSocket();
  terminal_ = socket;
  terminalAddress_ = address;
  // Input is taken only once the socket is open: a line sent earlier would be lost.
  QObject::connect(socket, &QWebSocket::connected, socket, [this, socket] {
    // The handlers compare their socket with terminal_, so a socket that has been replaced cannot
    // change the state.
    if (socket == terminal_) apply({.terminalConnected = true});
  });
  QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                   [this, socket](const QString& frame) { onFrame(socket, frame); });
  QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                   [this, socket](const QByteArray& frame) { onFrame(socket, QString::fromUtf8(frame)); });
  QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
                   [this, socket] { onSocketError(socket); });
  QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket] {
    if (socket == terminal_) apply({.terminalConnected = false});
  });
  socket->open(*url);
}

void WorkspaceNotifier::onFrame(QWebSocket* socket, const QString& frame) {
  if (socket != terminal_) return;
  const TerminalFrame read = readTerminalFrame(frame);
  switch (read.kind) {
    case TerminalFrame::Kind::output:
      appendTerminalChunk(read.text);
      break;
    case TerminalFrame::Kind::error:
      // The message is added as a line, and the terminal then counts as closed although the socket
      // stays in place; sendTerminalInput() refuses input from then on.
      addTerminalOutput(QStringLiteral("[workspace] ") + read.text);
      apply({.terminalConnected = false});
      break;
    case TerminalFrame::Kind::ignored:
      break;
  }
}

void WorkspaceNotifier::onSocketError(QWebSocket* socket) {
  if (socket != terminal_) return;
  QString text = socket->errorString();
  // Socket errors may quote the address, so it is replaced before the text is shown. The empty
  // check matters because replacing an empty string would insert the words around every character.
  if (!terminalAddress_.isEmpty()) text.replace(terminalAddress_, QStringLiteral("the terminal address"));
  addTerminalOutput(QStringLiteral("[terminal disconnected] ") + text);
  apply({.terminalConnected = false});
}

void WorkspaceNotifier::closeTerminal() {
  QWebSocket* socket = terminal_.data();
  // The member is cleared before the socket is touched, so nothing reached from here still finds
  // it as the current terminal. The state is left alone; callers reset it where they need to.
  terminal_.clear();
  terminalAddress_.clear();
  if (!socket) return;
  // Removing all connections first keeps the closing socket from reporting an error or a
  // disconnect into the state.
  QObject::disconnect(socket, nullptr, nullptr, nullptr);
  // An open connection gets a proper closing handshake; one still being set up is simply dropped.
  if (socket->state() == QAbstractSocket::ConnectedState) {
    socket->close();
  } else {
    socket->abort();
  }
  // Deletion waits for the event loop, so a call made from within one of the socket's own signals
  // does not destroy it in the middle of the emission.
  socket->deleteLater();
}

void WorkspaceNotifier::appendTerminalChunk(const QString& text) {
  const QStringList lines = splitTerminalChunk(text);
  if (lines.isEmpty()) return;
  apply({.terminalOutput = appendTerminalLines(state().terminalOutput, lines)});
}

void WorkspaceNotifier::addTerminalOutput(const QString& line) {
  apply({.terminalOutput = appendTerminalLines(state().terminalOutput, {line})});
}

bool WorkspaceNotifier::sendTerminalInput(const QString& line) {
  // Both conditions count: terminal_ is set as soon as the socket is created, the flag only once
  // it has opened.
  if (!terminal_ || !state().terminalConnected) return false;
  // The echo is added before sending, so that it stands above the answer.
  addTerminalOutput(QStringLiteral("$ ") + line);
  terminal_->sendTextMessage(terminalInputFrame(line));
  return true;
}

void WorkspaceNotifier::clearTerminal() { apply({.terminalOutput = QStringList()}); }

const foundation::Provider<std::shared_ptr<WorkspaceNotifier>> workspaceProvider(
    QStringLiteral("workspaceProvider"), [](foundation::Ref& ref) {
      // Start building the client now, so that it is ready by the time the user connects.
      ref.read(services::varnelApiProvider);
      // The reader looks up the client on each call instead of keeping one, so a client that
      // becomes ready later is found by the next operation. While it is loading or has failed, the
      // reader gives null.
      auto notifier =
          std::make_shared<WorkspaceNotifier>([ref]() mutable -> std::shared_ptr<services::WorkspaceBackend> {
            const auto api = ref.read(services::varnelApiProvider);
            if (api.isLoading() || api.hasError() || !api.hasValue()) return nullptr;
            return *api.value();
          });
      // The callback holds its own reference, so the notifier still exists when dispose() runs on
      // it.
      ref.onDispose([notifier] { notifier->dispose(); });
      return notifier;
    });

}  // namespace varnel::workspace
