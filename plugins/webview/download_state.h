#pragma once

#include <QWebEngineDownloadRequest>

namespace plugins::webview {

// The protocol's download states. Qt numbers its states differently (requested 0, in progress 1,
// completed 2, cancelled 3, interrupted 4), so they are mapped by meaning, never passed through.
enum class ProtocolDownloadState { running = 0, failedOrCancelled = 1, completed = 2 };

ProtocolDownloadState protocolDownloadState(QWebEngineDownloadRequest::DownloadState state);

}  // namespace plugins::webview
