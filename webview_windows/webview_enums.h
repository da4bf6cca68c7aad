#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace webview_windows {

// Wire numbers are the enumerators' values.
enum class LoadingState { none = 0, loading = 1, navigationCompleted = 2 };

enum class WebErrorStatus {
  WebErrorStatusUnknown = 0,
  WebErrorStatusCertificateCommonNameIsIncorrect = 1,
  WebErrorStatusCertificateExpired = 2,
  WebErrorStatusClientCertificateContainsErrors = 3,
  WebErrorStatusCertificateRevoked = 4,
  WebErrorStatusCertificateIsInvalid = 5,
  WebErrorStatusServerUnreachable = 6,
  WebErrorStatusTimeout = 7,
  WebErrorStatusErrorHTTPInvalidServerResponse = 8,
  WebErrorStatusConnectionAborted = 9,
  WebErrorStatusConnectionReset = 10,
  WebErrorStatusDisconnected = 11,
  WebErrorStatusCannotConnect = 12,
  WebErrorStatusHostNameNotResolved = 13,
  WebErrorStatusOperationCanceled = 14,
  WebErrorStatusRedirectFailed = 15,
  WebErrorStatusUnexpectedError = 16,
  WebErrorStatusValidAuthenticationCredentialsRequired = 17,
  WebErrorStatusValidProxyAuthenticationRequired = 18,
};

enum class WebviewPermissionKind {
  unknown = 0,
  microphone = 1,
  camera = 2,
  geoLocation = 3,
  notifications = 4,
  otherSensors = 5,
  clipboardRead = 6,
  // A page downloading file after file without the user asking; never remembered as a site permission.
  multipleAutomaticDownloads = 7,
};

// Never on the wire: the reply is true, false or null.
enum class WebviewPermissionDecision { none, allow, deny };

enum class PointerButton { none = 0, primary = 1, secondary = 2, tertiary = 3 };

enum class WebviewPointerEventKind { activate = 0, down = 1, enter = 2, leave = 3, up = 4, update = 5 };

// Conversions from wire numbers: a number outside the enumeration gives nothing.
std::optional<LoadingState> loadingStateFromWire(std::int64_t number);
std::optional<WebErrorStatus> webErrorStatusFromWire(std::int64_t number);
std::optional<WebviewPermissionKind> permissionKindFromWire(std::int64_t number);

// The value's name, e.g. "WebErrorStatusHostNameNotResolved"; the tab view shows it in its error text.
QString webErrorStatusName(WebErrorStatus status);
// The kind's name, e.g. "geoLocation".
QString permissionKindName(WebviewPermissionKind kind);
// The kind of that name; unknown for any other text.
WebviewPermissionKind permissionKindNamed(const QString& name);

}  // namespace webview_windows
