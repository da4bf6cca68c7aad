/*
 * Holds the process's one cloud origin together with the check that judges who listens on its
 * port. Both live in function-local statics, and the other functions read them afresh on each
 * call, so a change by OlvekCloudOriginOverride takes effect at once. A page address passes
 * through reachesOlvekCloudPort first, and the listener is checked only when that matches.
 */
#include "varnel/services/olvek_cloud_origin.h"

#include "foundation/url.h"
#include "varnel/services/loopback_host.h"

#include <stdexcept>

namespace varnel::services {

namespace {

bool isAllowedOrigin(const QUrl& origin) {
  const QString scheme = origin.scheme();
  return origin.isValid() && !origin.host().isEmpty() &&
         (scheme == u"https" || (scheme == u"http" && isLoopbackHost(foundation::urlHost(origin))));
}

QUrl& current() {
  static QUrl origin(QStringLiteral(VARNEL_OLVEK_CLOUD_ORIGIN));
  return origin;
}

LoopbackListener::PortCheck& currentCheck() {
  static LoopbackListener::PortCheck check = &LoopbackListener::isOwnedByCurrentUser;
  return check;
}

}  // namespace

QUrl olvekCloudOrigin() { return current(); }

QUrl olvekCloudUrl(const QString& path) {
  QUrl url = current();
  url.setPath(path);
  return url;
}

bool hasOlvekCloud() {
  const QString host = foundation::urlHost(current());
  // The bare name needs its own test because the suffix starts with a dot: "api.invalid" ends with
  // it, "invalid" does not.
  return host != u"invalid" && !host.endsWith(QStringLiteral(".invalid"));
}

bool olvekCloudListenerTrusted() { return LoopbackListener::admits(current(), currentCheck()); }

bool reachesOlvekCloudPort(const QUrl& url) {
  const QUrl& cloud = current();
  return namesThisMachine(foundation::urlHost(cloud)) && namesThisMachine(foundation::urlHost(url)) &&
         foundation::effectivePort(url) == foundation::effectivePort(cloud);
}

bool olvekCloudAdmitsPage(const QUrl& url) {
  return !reachesOlvekCloudPort(url) || olvekCloudListenerTrusted();
}

const QString kUntrustedCloudListener = QStringLiteral(
    "The cloud's port on this computer is held by another user's program, so nothing was sent.");

// The old values are saved first, and a refused origin throws before either static is changed.
OlvekCloudOriginOverride::OlvekCloudOriginOverride(const QUrl& origin, LoopbackListener::PortCheck portCheck)
    : previous_(current()), previousCheck_(currentCheck()) {
  if (!isAllowedOrigin(origin)) {
    throw std::invalid_argument("the Olvek cloud origin must be https, or http on a loopback host");
  }
  current() = origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
  currentCheck() = portCheck ? std::move(portCheck) : &LoopbackListener::isOwnedByCurrentUser;
}

// Puts back what the constructor found, so nested overrides must end in reverse order.
OlvekCloudOriginOverride::~OlvekCloudOriginOverride() {
  current() = previous_;
  currentCheck() = previousCheck_;
}

}  // namespace varnel::services
