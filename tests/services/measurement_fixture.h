#pragma once

#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/preferences/file_preference_store.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "varnel/services/search_measurement_service.h"

#include "fake_http_server.h"
#include "run_task.h"

#include <gtest/gtest.h>
#include <QTest>

#include <memory>

namespace test {

// The in-memory keyring, which can be told to refuse new entries while still answering reads.
class MeasurementKeyring : public foundation::MemorySecureStorage {
 public:
  bool refuseWrites = false;

  QCoro::Task<void> write(const QString& key, const QString& value) override {
    if (refuseWrites) {
      throw foundation::SecureStorageError(QStringLiteral("The keyring refused the entry."));
    }
    return MemorySecureStorage::write(key, value);
  }
};

// A measurement service over fake time, an in-memory preference store and keyring, and a fake
// measurement server on loopback.
class MeasurementFixture : public ::testing::Test {
 protected:
  static constexpr const char* kToken = "tok_0123456789abcdefghijklmnopqrstuv";
  static constexpr const char* kInstallation = "6f1c2b1e-8d4a-4c3e-9a7b-0123456789ab";

  MeasurementFixture()
      : clock_(foundation::Time::fromUtc({2024, 9, 2, 10, 0, 0, 0})),
        useClock_(clock_),
        timers_(&clock_),
        useTimers_(timers_),
        secrets_(std::make_shared<MeasurementKeyring>()) {}

  ~MeasurementFixture() override {
    if (service_) service_->dispose();
  }

  varnel::services::SearchMeasurementSettings settings() const {
    return {server_.url().toString(QUrl::StripTrailingSlash), QStringLiteral("linux"),
            QStringLiteral("release"), QStringLiteral("1.0.6+7")};
  }

  std::shared_ptr<varnel::services::SearchMeasurementService> make(
      std::optional<varnel::services::SearchMeasurementSettings> custom = std::nullopt) {
    using Service = varnel::services::SearchMeasurementService;
    Service::Callbacks callbacks{[this] { return sharing_; }, [this] { return allowed_; },
                                 [this] { return engine_; }, [this] { return country_; }};
    Service::Dependencies dependencies{
        [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return preferences_; },
        secrets_,
        {},
        [this] { return timers_.elapsed(); },
        portCheck_};
    if (service_) service_->dispose();
    service_ = Service::create(custom.value_or(settings()), callbacks, dependencies);
    runTask(service_->ready());
    return service_;
  }

  // The services made from now on keep their preferences in the file at `path`, which answers a write
  // only once it is on disk.
  void useFile(const QString& path) {
    file_ = std::make_unique<foundation::FilePreferenceStore>(path);
    preferences_ = file_.get();
  }

  // Replies of the three routes: enrolment, events (acknowledging whatever came) and erasure.
  void serveAll(int eventsStatus = 200, int deleteStatus = 204) {
    server_.route(
        "POST", "/measurement/v1/installations",
        FakeReply::json(
            QByteArray("{\"installationId\":\"") + kInstallation + "\",\"token\":\"" + kToken + "\"}", 201));
    server_.route("POST", "/measurement/v1/events", [eventsStatus](const FakeRequest& request) {
      const auto body = nlohmann::ordered_json::parse(request.body.toStdString());
      const auto count = body["events"].size();
      return FakeReply::json(QByteArray("{\"accepted\":") + QByteArray::number(qulonglong(count)) +
                                 ",\"duplicates\":0,\"rejected\":0}",
                             eventsStatus);
    });
    server_.route("DELETE", "/measurement/v1/installation", FakeReply::text("", deleteStatus));
  }

  // Counts a search in a regular tab and waits until it is queued.
  void search(const QString& query, const QString& tab = QStringLiteral("tab-1")) {
    auto dispatch = service_->prepareSearch(tab, engine_, false, query);
    runTask(service_->recordSearch(dispatch));
  }

  QStringList queuedTypes() const {
    QStringList types;
    for (const auto& event : service_->queuedEvents()) types.append(event.type);
    return types;
  }

  foundation::FakeClock clock_;
  foundation::ClockOverride useClock_;
  foundation::async::FakeTimerSource timers_;
  foundation::async::TimerSourceOverride useTimers_;
  foundation::MemoryPreferenceStore prefs_;
  std::unique_ptr<foundation::FilePreferenceStore> file_;
  foundation::PreferenceStore* preferences_ = &prefs_;
  std::shared_ptr<MeasurementKeyring> secrets_;
  FakeHttpServer server_;
  // Who holds the fake server's port; the real look at the kernel's tables when empty.
  varnel::services::LoopbackListener::PortCheck portCheck_;
  bool sharing_ = true;
  bool allowed_ = true;
  QString engine_ = QStringLiteral("google");
  QString country_ = QStringLiteral("IN");
  std::shared_ptr<varnel::services::SearchMeasurementService> service_;
};

}  // namespace test
