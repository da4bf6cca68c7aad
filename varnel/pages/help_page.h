#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/provider_container.h"
#include "varnel/pages/help_report.h"

#include <QWidget>

#include <memory>

namespace varnel::platform {
class Clipboard;
class UrlLauncher;
}  // namespace varnel::platform
namespace varnel::design {
class MessageBar;
}

namespace varnel::pages {

// "Help & Feedback": how-to answers and questions, reports and feedback mailed to support, the
// diagnostic text to copy and the facts of this build.
class HelpPage : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kCopied = QStringLiteral("Diagnostic info copied.");

  explicit HelpPage(foundation::ProviderContainer& container, QWidget* parent = nullptr);

  design::MessageBar* messages() const { return messages_; }
  // "No email app is set up on this device. Write to <address>, or use "Copy diagnostic info"."
  static QString unavailableText();

  void sendReport(HelpReport::Kind kind);
  void copyDiagnostics();

 private:
  QWidget* buildList();

  std::shared_ptr<platform::Clipboard> clipboard_;
  std::shared_ptr<platform::UrlLauncher> launcher_;
  design::MessageBar* messages_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
