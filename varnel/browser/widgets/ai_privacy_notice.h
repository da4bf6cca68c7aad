#pragma once

#include "foundation/provider_container.h"
#include "varnel/security/ai_transfer_kind.h"
#include "varnel_core/privacy_settings.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace varnel::browser {

// The one permission a transfer may still need from the user before it goes to the cloud AI.
enum class ConsentNeed { none, pageContext, selectedText, file };

// The consent gate before anything goes to the cloud AI: it checks the privacy switches, asks once in a
// sheet for the kinds of data that need their own permission, and records the notice's version and
// time in the privacy settings, which the AI data guard requires.
class AiPrivacyNotice {
 public:
  static constexpr qint64 kConsentVersion = 1;
  static inline const QString kCloudOff = QStringLiteral("Cloud AI is disabled in Privacy Center.");
  static inline const QString kSaveFailed =
      QStringLiteral("Privacy preferences could not be saved. Please retry.");

  struct Request {
    security::AiTransferKind kind = security::AiTransferKind::chat;
    std::optional<QString> fileName;
    // The privacy center turning cloud AI on.
    bool enableCloud = false;
  };

  // True when the transfer may go ahead. `screen` is the asking screen: once it is gone the answer is
  // false, and messages and the sheet show over its window.
  static QCoro::Task<bool> ensure(QWidget* screen, foundation::ProviderContainer& container, Request request);
  // Records the notice as acknowledged without asking (onboarding); a failed save reaches the caller.
  static QCoro::Task<void> acknowledge(foundation::ProviderContainer& container);

  static ConsentNeed need(const PrivacySettings& settings, const Request& request);
  // What the save records: the switch the sheet granted, cloud AI when asked to turn it on, and the
  // notice's version and time.
  static PrivacySettingsChanges consentChanges(ConsentNeed need, bool enableCloud, const QString& now);
  // Whether anything has to be saved at all.
  static bool needsSave(const PrivacySettings& settings, ConsentNeed need, bool enableCloud);
};

}  // namespace varnel::browser
