/*
 * Translates the outcome of a page load into the protocol's error numbers. webErrorForLoad first
 * looks at the domain of the report: HTTP statuses are judged on the spot, and the remaining
 * failures go through webErrorForChromiumError, which searches a fixed table. An empty result
 * means the load counts as a success, while unknown means it failed with a code the table lacks,
 * so callers must keep the two apart.
 */
#include "plugins/webview/web_error_status.h"

#include <cstdlib>
#include <utility>

namespace plugins::webview {

namespace {

// Pairs one exact code with the status it becomes. The codes are matched with their sign, so a new
// row must be written negative: a row for 105 instead of -105 would not be found through
// webErrorForLoad, which passes on no positive numbers.
struct ErrorRow {
  int chromiumCode;
  WebErrorCode status;
};

// Chromium's net error numbers grouped by what the user can do about them.
constexpr ErrorRow kChromiumErrors[] = {
    {-2, WebErrorCode::unexpectedError},                           // FAILED
    {-3, WebErrorCode::operationCanceled},                         // ABORTED
    {-7, WebErrorCode::timeout},                                   // TIMED_OUT
    {-9, WebErrorCode::unexpectedError},                           // UNEXPECTED
    {-15, WebErrorCode::disconnected},                             // SOCKET_NOT_CONNECTED
    {-21, WebErrorCode::disconnected},                             // NETWORK_CHANGED
    {-100, WebErrorCode::disconnected},                            // CONNECTION_CLOSED
    {-101, WebErrorCode::connectionReset},                         // CONNECTION_RESET
    {-102, WebErrorCode::cannotConnect},                           // CONNECTION_REFUSED
    {-103, WebErrorCode::connectionAborted},                       // CONNECTION_ABORTED
    {-104, WebErrorCode::cannotConnect},                           // CONNECTION_FAILED
    {-105, WebErrorCode::hostNameNotResolved},                     // NAME_NOT_RESOLVED
    {-106, WebErrorCode::disconnected},                            // INTERNET_DISCONNECTED
    {-107, WebErrorCode::cannotConnect},                           // SSL_PROTOCOL_ERROR
    {-108, WebErrorCode::cannotConnect},                           // ADDRESS_INVALID
    {-109, WebErrorCode::serverUnreachable},                       // ADDRESS_UNREACHABLE
    {-110, WebErrorCode::clientCertificateContainsErrors},         // SSL_CLIENT_AUTH_CERT_NEEDED
    {-111, WebErrorCode::cannotConnect},                           // TUNNEL_CONNECTION_FAILED
    {-115, WebErrorCode::validProxyAuthenticationRequired},        // PROXY_AUTH_UNSUPPORTED
    {-117, WebErrorCode::clientCertificateContainsErrors},         // BAD_SSL_CLIENT_AUTH_CERT
    {-118, WebErrorCode::timeout},                                 // CONNECTION_TIMED_OUT
    {-120, WebErrorCode::cannotConnect},                           // SOCKS_CONNECTION_FAILED
    {-127, WebErrorCode::validProxyAuthenticationRequired},        // PROXY_AUTH_REQUESTED
    {-130, WebErrorCode::cannotConnect},                           // PROXY_CONNECTION_FAILED
    {-137, WebErrorCode::hostNameNotResolved},                     // NAME_RESOLUTION_FAILED
    {-138, WebErrorCode::cannotConnect},                           // NETWORK_ACCESS_DENIED
    {-200, WebErrorCode::certificateCommonNameIsIncorrect},        // CERT_COMMON_NAME_INVALID
    {-201, WebErrorCode::certificateExpired},                      // CERT_DATE_INVALID
    {-202, WebErrorCode::certificateIsInvalid},                    // CERT_AUTHORITY_INVALID
    {-203, WebErrorCode::certificateIsInvalid},                    // CERT_CONTAINS_ERRORS
    {-204, WebErrorCode::certificateRevoked},                      // CERT_NO_REVOCATION_MECHANISM
    {-205, WebErrorCode::certificateRevoked},                      // CERT_UNABLE_TO_CHECK_REVOCATION
    {-206, WebErrorCode::certificateRevoked},                      // CERT_REVOKED
    {-207, WebErrorCode::certificateIsInvalid},                    // CERT_INVALID
    {-208, WebErrorCode::certificateIsInvalid},                    // CERT_WEAK_SIGNATURE_ALGORITHM
    {-210, WebErrorCode::certificateCommonNameIsIncorrect},        // CERT_NON_UNIQUE_NAME
    {-211, WebErrorCode::certificateIsInvalid},                    // CERT_WEAK_KEY
    {-212, WebErrorCode::certificateIsInvalid},                    // CERT_NAME_CONSTRAINT_VIOLATION
    {-213, WebErrorCode::certificateIsInvalid},                    // CERT_VALIDITY_TOO_LONG
    {-214, WebErrorCode::certificateIsInvalid},                    // CERTIFICATE_TRANSPARENCY_REQUIRED
    {-215, WebErrorCode::certificateIsInvalid},                    // CERT_SYMANTEC_LEGACY
    {-217, WebErrorCode::certificateIsInvalid},                    // CERT_KNOWN_INTERCEPTION_BLOCKED
    {-301, WebErrorCode::unexpectedError},                         // DISALLOWED_URL_SCHEME
    {-302, WebErrorCode::unexpectedError},                         // UNKNOWN_URL_SCHEME
    {-303, WebErrorCode::redirectFailed},                          // INVALID_REDIRECT
    {-310, WebErrorCode::redirectFailed},                          // TOO_MANY_REDIRECTS
    {-311, WebErrorCode::redirectFailed},                          // UNSAFE_REDIRECT
    {-312, WebErrorCode::cannotConnect},                           // UNSAFE_PORT
    {-320, WebErrorCode::errorHttpInvalidServerResponse},          // INVALID_RESPONSE
    {-321, WebErrorCode::errorHttpInvalidServerResponse},          // INVALID_CHUNKED_ENCODING
    {-324, WebErrorCode::errorHttpInvalidServerResponse},          // EMPTY_RESPONSE
    {-325, WebErrorCode::errorHttpInvalidServerResponse},          // RESPONSE_HEADERS_TOO_BIG
    {-338, WebErrorCode::validAuthenticationCredentialsRequired},  // INVALID_AUTH_CREDENTIALS
    {-341, WebErrorCode::validProxyAuthenticationRequired},        // UNEXPECTED_PROXY_AUTH
    {-349, WebErrorCode::errorHttpInvalidServerResponse},  // RESPONSE_HEADERS_MULTIPLE_CONTENT_DISPOSITION
    {-350, WebErrorCode::errorHttpInvalidServerResponse},  // RESPONSE_HEADERS_MULTIPLE_LOCATION
    {-370, WebErrorCode::errorHttpInvalidServerResponse},  // INVALID_HTTP_RESPONSE
};

}  // namespace

// Walks the table from the top and takes the first row with an equal code, so a second row for the
// same code would have no effect. The sign is not adjusted here: -106 gives disconnected, but 106
// gives unknown. Several codes share a status, as -7 and -118 both give timeout, so the original
// code can't be recovered from the result.
WebErrorCode webErrorForChromiumError(int chromiumCode) {
  for (const auto& row : kChromiumErrors) {
    if (row.chromiumCode == chromiumCode) {
      return row.status;
    }
  }
  // Still an error for the caller: a code without a row, such as -209, is reported as unknown and
  // not passed off as a finished load.
  return WebErrorCode::unknown;
}

// The domain has to be checked before the number, as the same number reads differently in each:
// 401 as an HTTP status asks for credentials, while 401 from a network domain becomes -401, which
// has no row and gives unknown.
std::optional<WebErrorCode> webErrorForLoad(QWebEngineLoadingInfo::ErrorDomain domain, int errorCode) {
  switch (domain) {
    case QWebEngineLoadingInfo::NoErrorDomain:
      // The number is ignored in this domain, so whatever it holds can't turn a good load into an
      // error.
      return std::nullopt;
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
      // The server answered: its response is the page, whatever the status. Only the two
      // authentication challenges stay errors, as this browser cannot answer them.
      if (errorCode == 401) {
        return WebErrorCode::validAuthenticationCredentialsRequired;
      }
      if (errorCode == 407) {
        return WebErrorCode::validProxyAuthenticationRequired;
      }
      // A 404 or a 500 therefore ends here with nothing to report, just as a 200 does.
      return std::nullopt;
    // Takes every domain not named above, so a kind of failure without its own case is still
    // looked up and not mistaken for a success. 105 and -105 both become -105 and give
    // hostNameNotResolved; 0 stays 0, matches no row and gives unknown.
    default:
      // Chromium's numbers are negative; take either sign so that a positive report reads the same.
      return webErrorForChromiumError(-std::abs(errorCode));
  }
}

}  // namespace plugins::webview
