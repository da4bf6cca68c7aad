#pragma once

#include "foundation/json.h"
#include "foundation/preferences/preference_store.h"
#include "foundation/provider_container.h"
#include "foundation/secure_storage/secure_storage.h"
#include "foundation/subscription.h"
#include "foundation/time.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace varnel::services {

// What a GuestManager keeps its state in and how it reaches the identity service.
struct GuestManagerOptions {
  // The preference store of the guest keys (the shared one when empty).
  foundation::PreferenceStore::Source preferences;
  // Where the session record lives.
  std::shared_ptr<foundation::SecureStorage> secureStorage;
  // The token renewal and the server sign-out (OlvekAuthService's when empty).
  std::function<QCoro::Task<foundation::Json>(QString refreshToken)> refreshSession;
  std::function<QCoro::Task<void>(QString accessToken)> revokeSession;
};

// The one holder of the Olvek account session and of the guest quota. It loads the stored session,
// renews the access token shortly before it expires or when the cloud rejects it, and saves and clears
// the stored record; a user who is not signed in may send five chat messages per device, counted across
// restarts, and is known to the cloud by a device id.
//
// Every change of account (sign-in, sign-out, a session given up, disposal) moves sessionVersion on, so
// requests that started under the old session notice it. Saves and clears run one after another in call
// order, and each applies its change only while the version it was made for is current: a late renewal
// can never overwrite a newer sign-in or bring back a cleared session. Renewal is single-flight.
class GuestManager {
 public:
  static constexpr int kGuestMessageLimit = 5;
  static constexpr const char* kDeviceIdKey = "varnel_guest_device_id";
  static constexpr const char* kMessageCountKey = "varnel_guest_msg_count";
  // Where versions before the secure record kept the tokens in clear; removed at every load.
  static constexpr const char* kLegacyAccessTokenKey = "varnel_access_token";
  static constexpr const char* kLegacyRefreshTokenKey = "varnel_refresh_token";
  // A token is renewed once it expires within this margin.
  static constexpr std::chrono::seconds kRenewalMargin{60};

  explicit GuestManager(GuestManagerOptions options);
  ~GuestManager();
  GuestManager(const GuestManager&) = delete;
  GuestManager& operator=(const GuestManager&) = delete;

  // Starts the load the first time; every call waits for that same load. Never fails: a storage
  // failure is kept in storageError.
  QCoro::Task<void> init();
  // True when a usable session exists after any renewal it needed, false without a session. Raises
  // OlvekAuthException when the session was given up (then "Your session has expired. Sign in to OLVEK
  // again.") or could not be renewed. A `rejectedToken` that is no longer the current token means
  // another request already renewed it.
  QCoro::Task<bool> ensureValidSession(bool forceRefresh = false,
                                       std::optional<QString> rejectedToken = std::nullopt);
  // The cloud refused the token: clears the session with the expiry sentence, unless the rejected
  // token was already replaced.
  QCoro::Task<void> invalidateSession(std::optional<QString> rejectedToken);
  // Counts one guest message and answers the new count (at most the limit); 0 for a signed-in user.
  QCoro::Task<int> incrementGuestMessageCount();
  // Installs the session of a successful sign-in. Raises foundation::FormatError "The provider returned
  // an invalid access token." for a token shorter than 11 characters.
  QCoro::Task<void> onLoginSuccess(QString accessToken, std::optional<qint64> expiresInSeconds,
                                   std::optional<QString> refreshToken);
  // Clears the session without a reason.
  QCoro::Task<void> onLogout();
  // Clears the session, then signs its token out at the server; that failure reaches the caller after
  // the local session is gone.
  QCoro::Task<void> signOut();
  void dispose();

  std::optional<QString> deviceId() const;
  int guestMessageCount() const;
  bool hasSession() const;
  bool isAuthenticated() const;
  bool canSendMessage() const;
  int remainingGuestMessages() const;
  quint64 sessionVersion() const;
  std::optional<QString> storageError() const;
  std::optional<QString> sessionError() const;
  // The access token of the session held now: the cloud client's bearer.
  std::optional<QString> accessToken() const;
  std::optional<foundation::Time> expiresAt() const;

  // Told after every change; nobody is told after dispose().
  [[nodiscard]] foundation::Subscription listen(std::function<void()> listener);

  // The expiry claim ("exp") of a three-part token, to the millisecond; nothing for any other token.
  // The signature is not checked: the value only decides when to renew.
  static std::optional<foundation::Time> expiryFromToken(const QString& token);

 private:
  struct State;

  static QCoro::Task<void> loaded(std::shared_ptr<State> state);
  static QCoro::Task<void> load(std::shared_ptr<State> state);
  // Clears the session for a rejected token, keeping a storage failure out of the caller's sentence.
  static QCoro::Task<void> giveUp(std::shared_ptr<State> state, std::optional<QString> token);
  static QCoro::Task<bool> renew(std::shared_ptr<State> state);
  static QCoro::Task<bool> applyRenewal(std::shared_ptr<State> state, quint64 version, QString accessToken,
                                        QString refreshToken, foundation::Json answer);
  static QCoro::Task<void> save(std::shared_ptr<State> state, QString accessToken,
                                std::optional<QString> refreshToken, std::optional<qint64> expiresInSeconds,
                                quint64 version);
  static QCoro::Task<void> clear(std::shared_ptr<State> state, std::optional<QString> reason);
  static QCoro::Task<void> removeStored(std::shared_ptr<State> state, quint64 version);
  static QCoro::Task<void> installLogin(std::shared_ptr<State> state, quint64 version, QString accessToken,
                                        std::optional<qint64> expiresInSeconds,
                                        std::optional<QString> refreshToken);

  std::shared_ptr<State> state_;
};

// The app's one GuestManager; its load starts when it is created, and it is disposed with the container.
extern const foundation::Provider<std::shared_ptr<GuestManager>> guestManagerProvider;

}  // namespace varnel::services
