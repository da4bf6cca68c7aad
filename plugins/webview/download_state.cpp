/*
 * Maps Qt's download states and interrupt reasons to the protocol's values with two functions that
 * keep no state.
 */
#include "plugins/webview/download_state.h"

namespace plugins::webview {

ProtocolDownloadState protocolDownloadState(QWebEngineDownloadRequest::DownloadState state) {
  switch (state) {
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
      return ProtocolDownloadState::running;
    case QWebEngineDownloadRequest::DownloadCompleted:
      return ProtocolDownloadState::completed;
    case QWebEngineDownloadRequest::DownloadCancelled:
    case QWebEngineDownloadRequest::DownloadInterrupted:
      return ProtocolDownloadState::failedOrCancelled;
  }
  // Reached only by a value outside the listed states; without a default case, compilers can warn
  // when Qt adds one.
  return ProtocolDownloadState::failedOrCancelled;
}

QString protocolFailureReason(QWebEngineDownloadRequest::DownloadState state,
                              QWebEngineDownloadRequest::DownloadInterruptReason reason) {
  // Both must match: a cancelled download gives no reason, whatever interrupt reason comes with
  // it.
  if (state == QWebEngineDownloadRequest::DownloadInterrupted &&
      reason == QWebEngineDownloadRequest::FileNoSpace) {
    return QStringLiteral("diskFull");
  }
  return {};
}

}  // namespace plugins::webview
