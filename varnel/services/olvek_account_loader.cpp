/*
 * Reads the profile of the signed-in account, with at most one forced renewal of its token. The
 * session version is noted before the first read and compared again before a profile is returned,
 * so a profile fetched under one session is not handed out under another.
 */
#include "varnel/services/olvek_account_loader.h"

#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_auth_exception.h"
#include "varnel/services/olvek_auth_service.h"

#include <optional>

namespace varnel::services {

namespace {

const QString kChanged = QStringLiteral("Your account changed. Please try again.");

OlvekUserProfile unlessChanged(const GuestManager& guests, quint64 version, OlvekUserProfile profile) {
  if (guests.sessionVersion() != version || !guests.hasSession()) throw OlvekAuthException(kChanged);
  return profile;
}

}  // namespace

QCoro::Task<OlvekUserProfile> loadOlvekAccount(std::shared_ptr<GuestManager> guests) {
  const bool signedIn = co_await guests->ensureValidSession();
  if (!signedIn) {
    throw OlvekAuthException(QStringLiteral("Sign in to view your OLVEK account."));
  }
  const quint64 version = guests->sessionVersion();
  const QString token = guests->accessToken().value_or(QString());
  // A catch handler cannot contain co_await, so the handlers only keep the error, and the renewal
  // and the invalidation follow outside them.
  std::optional<OlvekAuthException> rejected;
  try {
    OlvekUserProfile profile = co_await OlvekAuthService::fetchUserProfile(token);
    co_return unlessChanged(*guests, version, std::move(profile));
  } catch (const OlvekAuthException& error) {
    if (!error.sessionInvalid()) throw;
    rejected = error;
  }
  // The renewal must leave the session version as it was; a different version is reported as a
  // changed account.
  const bool renewedSession = co_await guests->ensureValidSession(true, token);
  if (!renewedSession || guests->sessionVersion() != version) {
    throw OlvekAuthException(kChanged);
  }
  const QString renewed = guests->accessToken().value_or(QString());
  try {
    OlvekUserProfile profile = co_await OlvekAuthService::fetchUserProfile(renewed);
    co_return unlessChanged(*guests, version, std::move(profile));
  } catch (const OlvekAuthException& error) {
    if (!error.sessionInvalid()) throw;
    rejected = error;
  }
  // The session is ended before the error leaves, so a caller that handles the error does not find
  // the rejected token still in use.
  co_await guests->invalidateSession(renewed);
  throw *rejected;
}

}  // namespace varnel::services
