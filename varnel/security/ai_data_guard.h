#pragma once

#include "foundation/json.h"
#include "foundation/preferences/preference_store.h"
#include "varnel/security/ai_transfer_kind.h"
#include "varnel/security/guarded_ai_request.h"
#include "varnel_core/privacy_settings.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace varnel::security {

// The last check before data leaves for an AI service: the user's privacy switches must allow the
// transfer, context the user did not share is dropped, and the rest is redacted. Every check reads the
// switches as last saved, never a copy kept from earlier, so switching one off stops the next send.
// Refusals are AiPrivacyException with the sentence to show; nothing is sent then.
class AiDataGuard {
 public:
  using SettingsReader = std::function<QCoro::Task<PrivacySettings>()>;

  static constexpr int kMaxDepth = 12;
  static constexpr qsizetype kMaxListItems = 100;
  // Context texts up to this length that look like JSON are decoded and filtered too.
  static constexpr qsizetype kMaxEmbeddedJson = 120000;

  // Without a reader, the switches are read from the preference store on every check.
  explicit AiDataGuard(SettingsReader reader = {});

  // The stored switches of the given preference store (the shared one when empty).
  static SettingsReader storedSettings(foundation::PreferenceStore::Source source = {});

  QCoro::Task<PrivacySettings> settings() const;
  // The switches, when they allow this kind of transfer.
  QCoro::Task<PrivacySettings> authorize(AiTransferKind kind) const;
  // The prompt redacted and the context filtered by the switches and redacted, except the texts the user
  // chose to send as typed after the browser held them (`sentAsTyped`): they leave as the user saw them.
  QCoro::Task<GuardedAiRequest> prepare(foundation::Json context, AiTransferKind kind, QString prompt,
                                        QStringList sentAsTyped = {}) const;

  // The checks themselves, on switches already read.
  static void check(const PrivacySettings& settings, AiTransferKind kind);
  static GuardedAiRequest apply(const PrivacySettings& settings, const foundation::Json& context,
                                AiTransferKind kind, const QString& prompt,
                                const QStringList& sentAsTyped = {});

 private:
  SettingsReader reader_;
};

}  // namespace varnel::security
