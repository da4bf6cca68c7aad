#pragma once

#include <QWebEngineLoadingInfo>

#include <optional>

namespace plugins::webview {

// Numbers of the protocol's web error statuses, as the app reads them.
enum class WebErrorCode {
  unknown = 0,
  certificateCommonNameIsIncorrect = 1,
  certificateExpired = 2,
  clientCertificateContainsErrors = 3,
  certificateRevoked = 4,
  certificateIsInvalid = 5,
  serverUnreachable = 6,
  timeout = 7,
  errorHttpInvalidServerResponse = 8,
  connectionAborted = 9,
  connectionReset = 10,
  disconnected = 11,
  cannotConnect = 12,
  hostNameNotResolved = 13,
  operationCanceled = 14,
  redirectFailed = 15,
  unexpectedError = 16,
  validAuthenticationCredentialsRequired = 17,
  validProxyAuthenticationRequired = 18,
};

// The status for a Chromium network error code (the negative net::Error numbers); codes the table does
// not name are unknown.
WebErrorCode webErrorForChromiumError(int chromiumCode);

// The status to report for a finished load, or nothing when the load counts as a success. An HTTP error
// status still shows the server's own page, so only the two authentication statuses are errors; the
// other domains carry Chromium's network error numbers.
std::optional<WebErrorCode> webErrorForLoad(QWebEngineLoadingInfo::ErrorDomain domain, int errorCode);

}  // namespace plugins::webview
