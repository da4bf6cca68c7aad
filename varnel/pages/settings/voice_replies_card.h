#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/subscription.h"
#include "varnel/pages/settings/settings_context.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace varnel::services {
class TtsService;
struct TtsSettingsChanges;
}  // namespace varnel::services

namespace varnel::pages {

// The assistant's spoken replies: reading answers aloud, the voice provider, language and voice, and a
// sample. It follows the read-aloud service; the cloud voice asks for the speech consent first.
class VoiceRepliesCard : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kHindiSample =
      QStringLiteral("नमस्ते! मैं वार्नेल हूँ। आपका काम पूरा होने पर पेज सामने आ जाएगा।");
  static inline const QString kEnglishSample =
      QStringLiteral("Hello! I am Olvek. Your page returns to view when the task finishes.");

  explicit VoiceRepliesCard(SettingsContext context, QWidget* parent = nullptr);

 private:
  void rebuildLater();
  void rebuild();
  QWidget* choice(const QString& name, const QList<std::pair<QString, QString>>& options,
                  const QString& current, std::function<void(const QString&)> chosen);
  // Applies the change, after the speech consent when it turns the cloud voice on.
  QCoro::Task<> change(services::TtsSettingsChanges changes, bool needsConsent);
  QCoro::Task<> preview();

  SettingsContext context_;
  std::shared_ptr<services::TtsService> tts_;
  foundation::Subscription watching_;
  QPointer<QWidget> card_;
  bool rebuildPending_ = false;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
