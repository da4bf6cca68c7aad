#pragma once

#include "foundation/async/generation.h"
#include "foundation/async/shared_task.h"
#include "foundation/async/timer_source.h"
#include "foundation/async/write_chain.h"
#include "foundation/preferences/preference_store.h"
#include "foundation/subscription.h"
#include "foundation/time.h"
#include "varnel/app/app_lifecycle.h"
#include "varnel/services/loopback_listener.h"
#include "varnel/services/search_measurement_event.h"
#include "varnel/services/search_measurement_settings.h"
#include "varnel/services/secure_measurement_credential_store.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace foundation::http {
class HttpClient;
struct HttpResponse;
}  // namespace foundation::http

namespace varnel::services {

class SearchMeasurementService;

// The ticket of one search about to be counted. Copies share the used flag, so a ticket counts once.
struct SearchMeasurementDispatch {
  const SearchMeasurementService* issuer = nullptr;
  quint64 generation = 0;
  QString engine;
  foundation::Time occurredAt;
  std::shared_ptr<bool> used = std::make_shared<bool>(false);
};

// Counts searches per built-in engine for distribution reports, with the user's consent, and sends the
// counts to the measurement service. Nothing that identifies a query, a tab or a page leaves the
// browser: events carry only their kind, time, engine, country and app version. Always held by a
// shared pointer (create()), so work in flight keeps it alive until it notices the disposal.
class SearchMeasurementService : public std::enable_shared_from_this<SearchMeasurementService> {
 public:
  struct Callbacks {
    std::function<bool()> sharingOn;
    std::function<bool()> contextAllowed;
    std::function<QString()> engineId;
    std::function<QString()> country;
  };
  struct Dependencies {
    foundation::PreferenceStore::Source preferences;
    std::shared_ptr<foundation::SecureStorage> secureStorage;
    // Completes when the inputs of the callbacks have loaded.
    std::function<QCoro::Task<>()> readiness;
    // A clock that never goes back, for the repeat window; the steady system clock when empty.
    std::function<std::chrono::milliseconds()> monotonic;
    // Who may take our requests on a loopback endpoint; LoopbackListener::isOwnedByCurrentUser when empty.
    LoopbackListener::PortCheck localPortCheck;
  };

  static constexpr int kBatchSize = 100;
  static constexpr int kMaxRecent = 128;
  static constexpr qint64 kMaxReplyBytes = 65'536;
  static constexpr std::chrono::milliseconds kRepeatWindow{2'000};
  static constexpr std::chrono::milliseconds kPeriod{900'000};

  static std::shared_ptr<SearchMeasurementService> create(SearchMeasurementSettings settings,
                                                          Callbacks callbacks, Dependencies dependencies);
  ~SearchMeasurementService();
  SearchMeasurementService(const SearchMeasurementService&) = delete;
  SearchMeasurementService& operator=(const SearchMeasurementService&) = delete;

  bool configured() const { return settings_.configured(); }
  const QString& status() const { return status_; }
  bool erasurePending() const { return erasurePending_; }
  // Called every time the status is set, even to the same text.
  [[nodiscard]] foundation::Subscription listenStatus(std::function<void(const QString&)> listener);

  QCoro::Task<> ready() const;
  std::optional<SearchMeasurementDispatch> prepareSearch(const QString& tabId, const QString& engineId,
                                                         bool isPrivate, const QString& query);
  QCoro::Task<> recordSearch(std::optional<SearchMeasurementDispatch> dispatch);
  QCoro::Task<> contextChanged();
  QCoro::Task<bool> deleteSharedData();
  QCoro::Task<> flush();
  void lifecycleChanged(app::AppLifecycleState state);
  void dispose();

  // The events waiting to be sent, oldest first.
  const QList<SearchMeasurementEvent>& queuedEvents() const { return queue_.events; }
  // The wait before the next send, when one is scheduled.
  bool sendScheduled() const { return sendTimer_ != nullptr; }
  std::chrono::milliseconds nextSendDelay() const;

 private:
  using Step = std::function<QCoro::Task<>()>;

  SearchMeasurementService(SearchMeasurementSettings settings, Callbacks callbacks,
                           Dependencies dependencies);

  bool sendingAllowed() const;
  bool foreground() const;
  bool stillSending(quint64 generation) const;
  void setStatus(const QString& status);
  void invalidate();
  void scheduleSend();
  void schedulePeriodic();
  QString eraseKey() const;
  std::chrono::milliseconds monotonicNow() const;

  QCoro::Task<> load();
  Step clearStep();
  Step contextStepFor();
  Step recordStepFor(SearchMeasurementDispatch dispatch);
  Step forgetStep(QStringList ids);
  QCoro::Task<> enqueue(Step step);
  static QCoro::Task<> runStep(std::shared_ptr<SearchMeasurementService> self, Step step);
  QCoro::Task<> persist();
  QCoro::Task<> clearQueue();
  QCoro::Task<> recordStep(SearchMeasurementDispatch dispatch);
  QCoro::Task<> contextStep();
  QCoro::Task<> forgetSent(QStringList ids);
  void dropEvents(const QStringList& ids);
  void activity(const QString& engine);
  SearchMeasurementEvent makeEvent(const QString& type, const QString& engine, foundation::Time time) const;

  QCoro::Task<> sendOnce();
  QCoro::Task<QString> enrol();
  QCoro::Task<bool> retryErasure();
  QCoro::Task<bool> erase();
  QCoro::Task<foundation::http::HttpResponse> request(QByteArray method, QString path, QByteArray body,
                                                      QString token);

  SearchMeasurementSettings settings_;
  Callbacks callbacks_;
  Dependencies dependencies_;
  SecureMeasurementCredentialStore credentials_;
  std::unique_ptr<foundation::http::HttpClient> http_;
  std::optional<foundation::async::SharedTask<>> ready_;
  foundation::PreferenceStore* store_ = nullptr;
  SearchMeasurementQueue queue_;
  QString status_ = QStringLiteral("Off");
  bool erasurePending_ = false;
  bool disposed_ = false;
  // Set when the keyring could not keep a fresh enrolment: enrolling again would only leave more
  // installations on the server that an erasure could not reach.
  bool enrolmentUnstorable_ = false;
  std::optional<app::AppLifecycleState> lifecycle_;
  foundation::async::Generation generation_;
  int failures_ = 0;
  std::map<QString, std::chrono::milliseconds> recent_;
  QByteArray fingerprintKey_;
  std::chrono::steady_clock::time_point createdAt_ = std::chrono::steady_clock::now();
  std::unique_ptr<foundation::async::TimerHandle> sendTimer_;
  std::unique_ptr<foundation::async::TimerHandle> periodicTimer_;
  std::unique_ptr<foundation::async::TimerHandle> recentTimer_;
  foundation::async::WriteChain writes_;
  std::optional<foundation::async::SharedTask<>> sending_;
  std::optional<foundation::async::SharedTask<bool>> erasing_;
  std::map<quint64, std::function<void(const QString&)>> listeners_;
  quint64 nextListener_ = 0;
};

}  // namespace varnel::services
