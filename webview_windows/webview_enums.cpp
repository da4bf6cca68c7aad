/*
 * Turns wire integers into the enums and enums into their names, with the two name tables doing
 * double duty: the index is the enumerator's value, and the length is the upper bound for accepted
 * numbers. Numbers are range-checked before the cast, so the name lookups can index directly with
 * an enum that came through here. Permission names can also be turned back into kinds by searching
 * the same table.
 */
#include "webview_windows/webview_enums.h"

#include <array>

namespace webview_windows {

namespace {

// Order must match WebErrorStatus: entry 13 is the name for value 13. A new enumerator needs its
// entry here too, or its number is rejected.
constexpr std::array<const char*, 19> kWebErrorNames = {
    "WebErrorStatusUnknown",
    "WebErrorStatusCertificateCommonNameIsIncorrect",
    "WebErrorStatusCertificateExpired",
    "WebErrorStatusClientCertificateContainsErrors",
    "WebErrorStatusCertificateRevoked",
    "WebErrorStatusCertificateIsInvalid",
    "WebErrorStatusServerUnreachable",
    "WebErrorStatusTimeout",
    "WebErrorStatusErrorHTTPInvalidServerResponse",
    "WebErrorStatusConnectionAborted",
    "WebErrorStatusConnectionReset",
    "WebErrorStatusDisconnected",
    "WebErrorStatusCannotConnect",
    "WebErrorStatusHostNameNotResolved",
    "WebErrorStatusOperationCanceled",
    "WebErrorStatusRedirectFailed",
    "WebErrorStatusUnexpectedError",
    "WebErrorStatusValidAuthenticationCredentialsRequired",
    "WebErrorStatusValidProxyAuthenticationRequired",
};

constexpr std::array<const char*, 8> kPermissionKindNames = {
    "unknown",       "microphone",   "camera",        "geoLocation",
    "notifications", "otherSensors", "clipboardRead", "multipleAutomaticDownloads",
};

}  // namespace

std::optional<LoadingState> loadingStateFromWire(std::int64_t number) {
  // No name table backs this enum, so the bound is a literal that must follow its last value,
  // navigationCompleted.
  if (number < 0 || number > 2) {
    return std::nullopt;
  }
  return static_cast<LoadingState>(number);
}

std::optional<WebErrorStatus> webErrorStatusFromWire(std::int64_t number) {
  // With 19 names, 18 passes and 19 gives nothing.
  if (number < 0 || number >= static_cast<std::int64_t>(kWebErrorNames.size())) {
    return std::nullopt;
  }
  return static_cast<WebErrorStatus>(number);
}

std::optional<WebviewPermissionKind> permissionKindFromWire(std::int64_t number) {
  if (number < 0 || number >= static_cast<std::int64_t>(kPermissionKindNames.size())) {
    return std::nullopt;
  }
  return static_cast<WebviewPermissionKind>(number);
}

QString webErrorStatusName(WebErrorStatus status) {
  // at() throws std::out_of_range for a value cast from an unchecked number.
  return QString::fromLatin1(kWebErrorNames.at(static_cast<std::size_t>(status)));
}

QString permissionKindName(WebviewPermissionKind kind) {
  return QString::fromLatin1(kPermissionKindNames.at(static_cast<std::size_t>(kind)));
}

WebviewPermissionKind permissionKindNamed(const QString& name) {
  for (std::size_t i = 0; i < kPermissionKindNames.size(); ++i) {
    // The match is exact and case-sensitive: "geoLocation" stops at index 3, "geolocation" falls
    // through to unknown.
    if (name == QLatin1String(kPermissionKindNames[i])) return static_cast<WebviewPermissionKind>(i);
  }
  return WebviewPermissionKind::unknown;
}

}  // namespace webview_windows
