#pragma once

#include "foundation/json.h"
#include "varnel_core/privacy_settings.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace varnel::app {
class TabAiNotifier;
}

namespace varnel::services {
class OlvekCloudClient;
class VarnelApi;
}  // namespace varnel::services

namespace varnel::browser {

// The services behind the page assistant, each replaceable in tests.
struct AssistantServices {
  std::shared_ptr<app::TabAiNotifier> conversations;
  std::function<PrivacySettings()> privacy;
  // A fresh cloud client for one answer, search or legal-source search.
  std::function<std::shared_ptr<services::OlvekCloudClient>()> newCloudClient;
  // The optional backend's client; its failure passes on.
  std::function<QCoro::Task<std::shared_ptr<services::VarnelApi>>()> backend;
  // The AI provider the user chose for the backend.
  std::function<QString()> providerId;
  // Appends one agent safety record.
  std::function<QCoro::Task<void>(QString tool, QString decision, QString category, bool confirmed,
                                  std::optional<bool> success)>
      audit;
  // Reads the finished answer of `tabId`'s conversation aloud when the user turned spoken answers on;
  // does not wait for it.
  std::function<void(QString tabId, QString answer)> speakFinishedAnswer;
};

}  // namespace varnel::browser
