#pragma once

#include <QString>
#include <QWebEngineDownloadRequest>

namespace plugins::webview {

// The protocol's download states. Qt numbers its states differently (requested 0, in progress 1,
// completed 2, cancelled 3, interrupted 4), so they are mapped by meaning, never passed through.
enum class ProtocolDownloadState { running = 0, failedOrCancelled = 1, completed = 2 };

ProtocolDownloadState protocolDownloadState(QWebEngineDownloadRequest::DownloadState state);

// The cause a failed download's event names, for the one failure the user can mend without the page's
// help: "diskFull". Empty for every other state and cause.
QString protocolFailureReason(QWebEngineDownloadRequest::DownloadState state,
                              QWebEngineDownloadRequest::DownloadInterruptReason reason);

}  // namespace plugins::webview
