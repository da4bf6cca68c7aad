/*
 * Keeps an account session and a guest quota in one shared state that coroutines work on. The load
 * fills it from the preference store and secure storage. Callers then ask for a usable session,
 * which may trigger a renewal over the network. Sign-in, sign-out and the outcome of a renewal
 * queue on one write chain, so stored record and memory change in a fixed order. A coroutine that
 * resumes compares the version it started with to the current one before it touches the tokens.
 */
#include "varnel/services/guest_manager.h"

#include "foundation/async/shared_task.h"
#include "foundation/async/single_flight.h"
#include "foundation/async/spawn.h"
#include "foundation/async/write_chain.h"
#include "foundation/errors.h"
#include "foundation/state_holder.h"
#include "foundation/utf8.h"
#include "varnel/app/preference_source_provider.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/services/cloud_session_record.h"
#include "varnel/services/cloud_token_store.h"
#include "varnel/services/olvek_auth_exception.h"
#include "varnel/services/olvek_auth_service.h"

#include <QUuid>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace varnel::services {

namespace {

using foundation::Json;
using foundation::PreferenceStore;
using foundation::Time;

const QString kExpiredSentence = QStringLiteral("Your session has expired. Sign in to OLVEK again.");
const QString kStorageSentence =
    QStringLiteral("Secure account storage is unavailable. Sign in again when it is available.");
const QString kRenewalSentence =
    QStringLiteral("Your session could not be renewed. Check your connection and retry.");

// An Id128 string has 32 hex digits and the first 16 are kept, so an id is 20 characters long,
// such as "dev_0123456789ab4cde". The thirteenth digit is the UUID version, a constant 4, which
// leaves 60 random bits.
QString newDeviceId() {
  return QStringLiteral("dev_") + QUuid::createUuid().toString(QUuid::Id128).left(16).toLower();
}

QCoro::Task<void> removeLegacyTokens(PreferenceStore* store) {
  co_await store->remove(QString::fromLatin1(GuestManager::kLegacyAccessTokenKey));
  co_await store->remove(QString::fromLatin1(GuestManager::kLegacyRefreshTokenKey));
}

}  // namespace

// Held by shared_ptr and handed to the static coroutines by value, so a coroutine still suspended
// when the manager is destroyed resumes on live memory and finds disposed set.
struct GuestManager::State {
  explicit State(GuestManagerOptions options)
      : preferences(std::move(options.preferences)),
        tokens(std::move(options.secureStorage)),
        refreshSession(std::move(options.refreshSession)),
        revokeSession(std::move(options.revokeSession)) {
    if (!refreshSession) {
      refreshSession = &OlvekAuthService::refreshSession;
    }
    if (!revokeSession) {
      revokeSession = &OlvekAuthService::revokeSession;
    }
  }

  QCoro::Task<PreferenceStore*> store() const {
    return preferences ? preferences() : PreferenceStore::instance();
  }

  // Says nothing about expiry: an expired token still counts as a session, because it may be
  // renewed. The length check is on the trimmed text, so a blank token is no session.
  bool hasSession() const {
    return accessToken && accessToken->trimmed().size() >= OlvekAuthService::kMinTokenLength;
  }
  // An unknown expiry counts as valid; such a token is used until the cloud rejects it.
  bool isAuthenticated() const { return hasSession() && (!expiresAt || *expiresAt > Time::now()); }

  void dropTokens() {
    accessToken.reset();
    refreshToken.reset();
    expiresAt.reset();
  }

  // The number itself carries no meaning; raising it is what tells the listeners. The check keeps
  // late coroutines off the holder that dispose() has shut down.
  void notify() {
    if (!disposed) {
      revision.set(revision.state() + 1);
    }
  }

  PreferenceStore::Source preferences;
  SecureCloudTokenStore tokens;
  std::function<QCoro::Task<Json>(QString)> refreshSession;
  std::function<QCoro::Task<void>(QString)> revokeSession;

  // Stays set after the load has finished, so the load runs once per manager, even when it failed.
  std::optional<foundation::async::SharedTask<>> loading;
  // Only the storing step of a renewal queues here, not its network request, so a sign-out need
  // not wait for a slow server.
  foundation::async::WriteChain writes;
  foundation::async::SingleFlight<bool, int> renewal;
  foundation::StateHolder<quint64> revision{0};

  std::optional<QString> deviceId;
  int guestMessageCount = 0;
  std::optional<QString> accessToken;
  std::optional<QString> refreshToken;
  std::optional<Time> expiresAt;
  // Moved on by clear(), onLoginSuccess() and dispose(), but not by a renewal, which continues the
  // same session.
  quint64 sessionVersion = 0;
  // Set by a failed load and kept until a session is saved successfully.
  std::optional<QString> storageError;
  // The reason given to clear(); empty after a plain logout and after a successful save.
  std::optional<QString> sessionError;
  bool disposed = false;
};

GuestManager::GuestManager(GuestManagerOptions options)
    : state_(std::make_shared<State>(std::move(options))) {}

GuestManager::~GuestManager() { dispose(); }

QCoro::Task<void> GuestManager::init() { return loaded(state_); }

QCoro::Task<void> GuestManager::loaded(std::shared_ptr<State> state) {
  if (!state->loading) {
    state->loading.emplace(load(state));
  }
  co_await state->loading->wait();
}

QCoro::Task<void> GuestManager::load(std::shared_ptr<State> state) {
  // Taken before the first wait: a sign-in or sign-out during the load moves the version on, and
  // the tokens read from storage are then dropped.
  const quint64 version = state->sessionVersion;
  PreferenceStore* store = nullptr;
  try {
    store = co_await state->store();
  } catch (const std::exception& error) {
    qWarning() << "Guest settings could not be read:" << error.what();
    state->storageError = kStorageSentence;
    state->notify();
    co_return;
  }
  if (state->disposed) co_return;

  std::optional<QString> deviceId = store->getString(QString::fromLatin1(kDeviceIdKey));
  if (!deviceId || deviceId->isEmpty()) {
    deviceId = newDeviceId();
    co_await store->setString(QString::fromLatin1(kDeviceIdKey), *deviceId);
    // The store goes with the manager's owner: nothing of it is touched once the manager was disposed.
    if (state->disposed) co_return;
  }
  state->deviceId = deviceId;

  // C++ allows no co_await inside a catch block, so the failure is only noted there and the
  // cleanup follows below.
  bool failed = false;
  try {
    std::optional<QString> text = co_await state->tokens.read();
    if (state->disposed) co_return;
    const std::optional<QString> legacy = store->getString(QString::fromLatin1(kLegacyAccessTokenKey));
    // Old tokens are moved only when no secure record exists, so they cannot replace a newer
    // session. The secure write comes before their removal, and the moved text then takes the same
    // parsing path as a stored record.
    if (!text && legacy && !legacy->isEmpty()) {
      CloudSessionRecord record;
      record.accessToken = legacy;
      record.refreshToken = store->getString(QString::fromLatin1(kLegacyRefreshTokenKey));
      text = foundation::dumpJson(record.toJson());
      co_await state->tokens.write(*text);
      if (state->disposed) co_return;
    }
    if (text && version == state->sessionVersion && !state->disposed) {
      const CloudSessionRecord record = CloudSessionRecord::fromJson(foundation::parseJson(*text));
      state->accessToken = record.accessToken;
      state->refreshToken = record.refreshToken;
      state->expiresAt = record.expiresAt;
      // A record moved from the old keys has no expiry, so it is taken from the token where
      // possible.
      if (!state->expiresAt && record.accessToken) {
        state->expiresAt = expiryFromToken(*record.accessToken);
      }
    }
  } catch (const std::exception&) {
    // The reason is not logged: a parse error could quote part of the stored record.
    qWarning() << "The stored account session could not be read.";
    failed = true;
  }
  // Tokens in clear text go whatever happened above; a failed move asks for a new sign-in instead.
  co_await removeLegacyTokens(store);
  if (state->disposed) co_return;
  if (failed) {
    // A sign-in made meanwhile keeps its tokens; otherwise whatever was read before the failure is
    // dropped.
    if (version == state->sessionVersion) {
      state->dropTokens();
    }
    state->storageError = kStorageSentence;
  }

  const qint64 count = store->getInt(QString::fromLatin1(kMessageCountKey)).value_or(0);
  // Clamped while still 64 bits wide, before narrowing to int: a stored 9 becomes 5 and a stored
  // -3 becomes 0.
  state->guestMessageCount = static_cast<int>(std::clamp<qint64>(count, 0, kGuestMessageLimit));
  state->notify();
}

QCoro::Task<bool> GuestManager::ensureValidSession(bool forceRefresh, std::optional<QString> rejectedToken) {
  const auto state = state_;
  co_await init();
  if (state->disposed) {
    co_return false;
  }
  // The caller was refused with an older token, so renewing again would be wasted; it only learns
  // whether the current one is usable.
  if (rejectedToken && rejectedToken != state->accessToken) {
    co_return state->isAuthenticated();
  }
  // After a session was given up, each call raises the stored reason until a new sign-in or a
  // plain logout clears it. A guest who has no such reason gets false.
  if (!state->hasSession()) {
    if (state->sessionError) {
      throw OlvekAuthException(*state->sessionError, std::nullopt, true);
    }
    co_return false;
  }
  // With 50 seconds left and a margin of 60 the token is renewed now; with 70 seconds left it is
  // used as it is. An unknown expiry does not start a renewal.
  const bool expiring = state->expiresAt && *state->expiresAt <= Time::now() + kRenewalMargin;
  if (!forceRefresh && !expiring) {
    co_return true;
  }
  // Without a refresh token nothing can be renewed. A token with 30 seconds left is still used,
  // but an expired or rejected one ends the session.
  if (!state->refreshToken || state->refreshToken->isEmpty()) {
    if (!forceRefresh && state->isAuthenticated()) {
      co_return true;
    }
    co_await giveUp(state, state->accessToken);
    throw OlvekAuthException(kExpiredSentence, std::nullopt, true);
  }

  // Remembered so that a failure ends only the session that was being renewed, not one that
  // replaced it during the wait.
  const std::optional<QString> renewedToken = state->accessToken;
  // Lambdas are named before the co_await: g++ 12 destroys one made inside a co_await expression twice.
  const std::function<QCoro::Task<bool>()> start = [state] { return renew(state); };
  // Copied out of the handler because giveUp() has to be awaited, which a catch block does not
  // allow.
  std::optional<OlvekAuthException> failure;
  try {
    // The key is the same for every caller, so forced and ordinary requests share one renewal.
    co_return co_await state->renewal.run(0, start);
  } catch (const OlvekAuthException& error) {
    failure = error;
  }
  if (!forceRefresh && state->isAuthenticated()) {
    // The current token still works for a moment; the next request tries again.
    co_return true;
  }
  // A refused session, or status 422, is final and clears the tokens. Other failures are raised
  // with the session kept, so a later call can try again.
  if (failure->sessionInvalid() || failure->statusCode() == 422) {
    co_await giveUp(state, renewedToken);
    throw OlvekAuthException(kExpiredSentence, std::nullopt, true);
  }
  throw *failure;
}

QCoro::Task<void> GuestManager::giveUp(std::shared_ptr<State> state, std::optional<QString> token) {
  // A missing token skips this check and clears whatever session is held.
  if (token && token != state->accessToken) {
    co_return;
  }
  try {
    co_await clear(state, kExpiredSentence);
  } catch (const std::exception& error) {
    qWarning() << "The expired account session could not be removed from secure storage:" << error.what();
  }
}

QCoro::Task<bool> GuestManager::renew(std::shared_ptr<State> state) {
  // Version and tokens are copied before the request, so that applyRenewal() can tell whether the
  // answer still belongs to the session held.
  const quint64 version = state->sessionVersion;
  const QString accessToken = state->accessToken.value_or(QString());
  const QString refreshToken = state->refreshToken.value_or(QString());
  std::exception_ptr failure;
  try {
    Json answer = co_await state->refreshSession(refreshToken);
    const std::function<QCoro::Task<bool>()> apply = [state, version, accessToken, refreshToken, answer] {
      return applyRenewal(state, version, accessToken, refreshToken, answer);
    };
    co_return co_await state->writes.enqueue(apply);
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure of a renewal for a replaced session concerns nobody now, so it becomes false
  // instead of an error.
  if (state->disposed || version != state->sessionVersion) {
    co_return false;
  }
  try {
    // Thrown again to sort it by type: identity errors pass unchanged, since ensureValidSession()
    // reads their status, while other standard exceptions become one general sentence.
    std::rethrow_exception(failure);
  } catch (const OlvekAuthException&) {
    throw;
  } catch (const std::exception& error) {
    qWarning() << "Session renewal failed:" << error.what();
    throw OlvekAuthException(kRenewalSentence);
  }
}

QCoro::Task<bool> GuestManager::applyRenewal(std::shared_ptr<State> state, quint64 version,
                                             QString accessToken, QString refreshToken, Json answer) {
  // Checked again because earlier writes in the chain may have changed the session while this one
  // waited its turn.
  if (state->disposed || version != state->sessionVersion || state->accessToken != accessToken) {
    co_return false;
  }
  const auto newAccess = answer.find("access_token");
  if (newAccess == answer.end() || !newAccess->is_string()) {
    throw OlvekAuthException(
        QStringLiteral("OLVEK Identity returned an invalid session. Please sign in again."));
  }
  // Every argument is named before the co_await: g++ 12 mishandles temporaries built inside one.
  const QString access = foundation::toQString(*newAccess);
  const auto newRefresh = answer.find("refresh_token");
  // An answer without a new refresh token leaves the old one in use.
  const QString refresh = newRefresh != answer.end() && newRefresh->is_string()
                              ? foundation::toQString(*newRefresh)
                              : refreshToken;
  const auto expiresIn = answer.find("expires_in");
  std::optional<qint64> lifetime;
  if (expiresIn != answer.end() && expiresIn->is_number()) {
    // Fractions are cut off, so 3599.9 becomes 3599 seconds.
    lifetime = static_cast<qint64>(std::trunc(expiresIn->get<double>()));
  }
  co_await save(state, access, refresh, lifetime, version);
  co_return version == state->sessionVersion && state->isAuthenticated();
}

QCoro::Task<void> GuestManager::save(std::shared_ptr<State> state, QString accessToken,
                                     std::optional<QString> refreshToken,
                                     std::optional<qint64> expiresInSeconds, quint64 version) {
  CloudSessionRecord record;
  record.accessToken = accessToken;
  record.refreshToken = refreshToken && !refreshToken->isEmpty() ? refreshToken : std::nullopt;
  // The lifetime given by the server wins over the claim inside the token; with neither, the
  // expiry stays unknown.
  record.expiresAt = expiresInSeconds
                         ? std::optional<Time>(Time::now() + std::chrono::seconds(*expiresInSeconds))
                         : expiryFromToken(accessToken);
  // Storage comes first: if the write throws, memory still holds the previous session.
  co_await state->tokens.write(foundation::dumpJson(record.toJson()));
  if (state->disposed || version != state->sessionVersion) {
    co_return;
  }
  state->accessToken = record.accessToken;
  state->refreshToken = record.refreshToken;
  state->expiresAt = record.expiresAt;
  state->storageError.reset();
  state->sessionError.reset();
  state->notify();
}

QCoro::Task<void> GuestManager::clear(std::shared_ptr<State> state, std::optional<QString> reason) {
  // Version and memory change before the first wait, so callers see the session gone at once,
  // while the stored record is removed in its turn.
  const quint64 version = ++state->sessionVersion;
  state->dropTokens();
  state->sessionError = reason;
  state->notify();
  const std::function<QCoro::Task<void>()> remove = [state, version] { return removeStored(state, version); };
  co_await state->writes.enqueue(remove);
}

QCoro::Task<void> GuestManager::removeStored(std::shared_ptr<State> state, quint64 version) {
  co_await loaded(state);
  if (state->disposed || version != state->sessionVersion) {
    co_return;
  }
  // Needed when clear() ran before any load: the load started just above already carries the new
  // version, so it puts the stored tokens into memory.
  state->dropTokens();
  co_await state->tokens.remove();
  PreferenceStore* store = co_await state->store();
  co_await removeLegacyTokens(store);
}

QCoro::Task<void> GuestManager::invalidateSession(std::optional<QString> rejectedToken) {
  const auto state = state_;
  if (rejectedToken && rejectedToken != state->accessToken) {
    co_return;
  }
  co_await clear(state, kExpiredSentence);
}

QCoro::Task<int> GuestManager::incrementGuestMessageCount() {
  const auto state = state_;
  co_await init();
  if (state->isAuthenticated()) {
    co_return 0;
  }
  // Memory is updated before the store is awaited, so an overlapping call counts on from the new
  // value. At the limit, 5 + 1 is cut back to 5.
  const int count = std::min(state->guestMessageCount + 1, kGuestMessageLimit);
  state->guestMessageCount = count;
  PreferenceStore* store = co_await state->store();
  co_await store->setInt(QString::fromLatin1(kMessageCountKey), count);
  state->notify();
  co_return count;
}

QCoro::Task<void> GuestManager::onLoginSuccess(QString accessToken, std::optional<qint64> expiresInSeconds,
                                               std::optional<QString> refreshToken) {
  const auto state = state_;
  // Moved on before queueing, so a renewal already under way finds itself outdated and cannot land
  // on top of this sign-in.
  const quint64 version = ++state->sessionVersion;
  const std::function<QCoro::Task<void>()> install = [state, version, accessToken, expiresInSeconds,
                                                      refreshToken] {
    return installLogin(state, version, accessToken, expiresInSeconds, refreshToken);
  };
  co_await state->writes.enqueue(install);
}

QCoro::Task<void> GuestManager::installLogin(std::shared_ptr<State> state, quint64 version,
                                             QString accessToken, std::optional<qint64> expiresInSeconds,
                                             std::optional<QString> refreshToken) {
  // The load may itself write a moved record to secure storage, outside the write chain; waiting
  // for it keeps that write from landing after this one.
  co_await loaded(state);
  if (state->disposed || version != state->sessionVersion) {
    co_return;
  }
  if (accessToken.trimmed().size() < OlvekAuthService::kMinTokenLength) {
    throw foundation::FormatError(QStringLiteral("The provider returned an invalid access token."));
  }
  co_await save(state, accessToken, refreshToken, expiresInSeconds, version);
}

QCoro::Task<void> GuestManager::onLogout() { return clear(state_, std::nullopt); }

QCoro::Task<void> GuestManager::signOut() {
  const auto state = state_;
  // Copied first, because logging out erases the token that the server still has to be told about.
  const std::optional<QString> token = state->accessToken;
  co_await onLogout();
  if (token) {
    co_await state->revokeSession(*token);
  }
}

void GuestManager::dispose() {
  if (state_->disposed) {
    return;
  }
  // Set first, so coroutines that resume later stop at their checks. Only memory is emptied; the
  // stored record stays for the next start.
  state_->disposed = true;
  ++state_->sessionVersion;
  state_->dropTokens();
  state_->revision.dispose();
}

std::optional<QString> GuestManager::deviceId() const { return state_->deviceId; }
int GuestManager::guestMessageCount() const { return state_->guestMessageCount; }
bool GuestManager::hasSession() const { return state_->hasSession(); }
bool GuestManager::isAuthenticated() const { return state_->isAuthenticated(); }
bool GuestManager::canSendMessage() const {
  return isAuthenticated() || state_->guestMessageCount < kGuestMessageLimit;
}
int GuestManager::remainingGuestMessages() const {
  // Counts the guest quota alone, whether or not a user is signed in: after 3 messages it answers
  // 2.
  return std::max(0, kGuestMessageLimit - state_->guestMessageCount);
}
quint64 GuestManager::sessionVersion() const { return state_->sessionVersion; }
std::optional<QString> GuestManager::storageError() const { return state_->storageError; }
std::optional<QString> GuestManager::sessionError() const { return state_->sessionError; }
std::optional<QString> GuestManager::accessToken() const { return state_->accessToken; }
std::optional<Time> GuestManager::expiresAt() const { return state_->expiresAt; }

foundation::Subscription GuestManager::listen(std::function<void()> listener) {
  return state_->revision.listen([listener = std::move(listener)](const quint64&) { listener(); });
}

std::optional<Time> GuestManager::expiryFromToken(const QString& token) {
  const QStringList parts = token.split(QLatin1Char('.'));
  if (parts.size() != 3) {
    return std::nullopt;
  }
  QByteArray payload = parts[1].toLatin1();
  // Restores the padding that such tokens leave out: 42 characters get two signs, 43 get one, and
  // for 40 the outer remainder turns 4 into 0.
  payload.append(QByteArray((4 - payload.size() % 4) % 4, '='));
  const auto decoded = QByteArray::fromBase64Encoding(
      payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    return std::nullopt;
  }
  const std::optional<QString> text = foundation::decodeUtf8Strict(*decoded);
  if (!text) {
    return std::nullopt;
  }
  try {
    const Json claims = foundation::parseJson(*text);
    // Claims that are not an object yield end(), so the next check handles them like a missing
    // claim.
    const auto exp = claims.is_object() ? claims.find("exp") : claims.end();
    if (exp == claims.end() || !exp->is_number() || !std::isfinite(exp->get<double>())) {
      return std::nullopt;
    }
    // The claim is in seconds and may have a fraction: 1700000000.5 becomes 1700000000500
    // milliseconds.
    return Time::fromMillisecondsSinceEpoch(std::llround(exp->get<double>() * 1000.0), true);
  } catch (const foundation::FormatError&) {
    return std::nullopt;
  }
}

const foundation::Provider<std::shared_ptr<GuestManager>> guestManagerProvider(
    QStringLiteral("guestManagerProvider"), [](foundation::Ref& ref) {
      // The two empty functions make State fall back to OlvekAuthService.
      auto manager = std::make_shared<GuestManager>(GuestManagerOptions{
          ref.read(app::preferenceSourceProvider), ref.read(app::secureStorageProvider), {}, {}});
      foundation::spawn(manager->init(), QStringLiteral("Loading the account session"));
      // A weak pointer keeps this callback from prolonging the manager's life; if the manager is
      // already gone, its destructor has disposed it.
      ref.onDispose([weak = std::weak_ptr<GuestManager>(manager)] {
        if (const auto live = weak.lock()) {
          live->dispose();
        }
      });
      return manager;
    });

}  // namespace varnel::services
