#pragma once

#include "fake_olvek_cloud.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "held_store.h"
#include "run_task.h"
#include "varnel/security/ai_data_guard.h"
#include "varnel/services/cloud_request_exception.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel/storage/local_store.h"
#include "varnel_core/privacy_settings.h"

#include <QCoroAsyncGenerator>

#include <gtest/gtest.h>

#include <memory>

namespace test {

// The outcome of a chat stream: its pieces, and the failure that ended it ("" when it ended normally).
struct StreamOutcome {
  QStringList pieces;
  QString failure;
};

// The failure as the browser sorts it: a cloud failure's text form (with its status), else the sentence.
inline QString failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const varnel::services::CloudRequestException& error) {
    return error.toString();
  } catch (const foundation::UserError& error) {
    return error.message();
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
}

// Reads a stream to its end; `afterFirst` runs once the first piece has arrived.
inline QCoro::Task<StreamOutcome> collect(QCoro::AsyncGenerator<QString> stream,
                                          std::function<void()> afterFirst = {}) {
  StreamOutcome outcome;
  try {
    auto piece = co_await stream.begin();
    while (piece != stream.end()) {
      outcome.pieces.append(*piece);
      if (outcome.pieces.size() == 1 && afterFirst) {
        afterFirst();
      }
      co_await ++piece;
    }
  } catch (...) {
    outcome.failure = failureText(std::current_exception());
  }
  co_return outcome;
}

// A hostile server's JSON object: {"k0":0,"k1":0,...} with `count` keys, about 11 bytes each.
inline QByteArray objectOfManyKeys(int count) {
  QByteArray text = "{";
  for (int i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":0";
  return text + "}";
}

// A fake Olvek cloud, the process pointed at it, and what a cloud client needs: stored privacy switches
// that allow cloud AI, secure storage in memory and a GuestManager over both.
class CloudFixture : public ::testing::Test {
 protected:
  CloudFixture() {
    varnel::PrivacySettings settings;
    settings.aiConsentVersion = 1;
    settings.sharePageContext = true;
    settings.shareSelectedText = true;
    settings.shareUploadedFiles = true;
    settings.backendEnabled = true;
    storeSettings(settings);
  }

  void storeSettings(const varnel::PrivacySettings& settings) {
    test::runTask(prefs_.setString(QString::fromLatin1(varnel::storage::LocalStore::kPrivacySettingsKey),
                                   foundation::dumpJson(settings.toMap())));
  }
  void changeSettings(const std::function<void(varnel::PrivacySettings&)>& change) {
    varnel::PrivacySettings settings = varnel::PrivacySettings::fromMap(foundation::parseJson(
        *prefs_.getString(QString::fromLatin1(varnel::storage::LocalStore::kPrivacySettingsKey))));
    change(settings);
    storeSettings(settings);
  }

  varnel::security::AiDataGuard guard() const {
    return varnel::security::AiDataGuard(varnel::security::AiDataGuard::storedSettings(held_.source()));
  }

  // Signs in as the sign-in dialog would, with a session from the fake cloud.
  void signIn() {
    const auto [access, refresh] = cloud_.issueSession();
    test::runTask(guests_->onLoginSuccess(access, std::nullopt, refresh));
  }

  FakeOlvekCloud cloud_;
  varnel::services::OlvekCloudOriginOverride origin_{cloud_.origin()};
  foundation::MemoryPreferenceStore prefs_;
  HeldStore held_{&prefs_};
  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
  std::shared_ptr<varnel::services::GuestManager> guests_ = std::make_shared<varnel::services::GuestManager>(
      varnel::services::GuestManagerOptions{held_.source(), secure_, {}, {}});
};

}  // namespace test
