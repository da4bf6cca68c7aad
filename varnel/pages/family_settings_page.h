#pragma once

#include "foundation/async/lifetime.h"

#include <QWidget>

namespace varnel::design {
class MessageBar;
}

namespace varnel::browser {
class FilledButton;
}

namespace varnel::services {
class FamilyModeService;
}

namespace varnel::pages {

// Explains the parent-managed child mode and offers to open it. Where the device lacks child mode or a
// parent-controlled screen lock, pressing the button only says so.
class FamilySettingsPage : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kUnavailable =
      QStringLiteral("Child mode needs Android 9 or later and a parent-controlled device screen lock.");

  explicit FamilySettingsPage(services::FamilyModeService& family, QWidget* parent = nullptr);

  browser::FilledButton* openButton() const { return open_; }
  design::MessageBar* messages() const { return messages_; }

 private:
  void openChildMode();

  services::FamilyModeService& family_;
  browser::FilledButton* open_;
  design::MessageBar* messages_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
