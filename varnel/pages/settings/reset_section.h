#pragma once

#include "foundation/async/lifetime.h"
#include "varnel/pages/settings/settings_confirm_dialog.h"
#include "varnel/pages/settings/settings_context.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace varnel::browser {
class OutlinedButton;
}

namespace varnel::pages {

// Restores the personal preferences (theme, accent, text size, background, search engine, translation
// language) after asking; bookmarks, history, passwords, privacy choices and the account stay.
class ResetSection : public QWidget {
  Q_OBJECT

 public:
  ResetSection(SettingsContext context, QWidget* parent = nullptr);

  browser::OutlinedButton* restoreButton() const { return restore_; }
  // The question on screen while one is asked.
  SettingsConfirmDialog* question() const { return question_; }

 private:
  QCoro::Task<> reset();
  QCoro::Task<> restoreDefaults();
  void setRestoring(bool restoring);

  SettingsContext context_;
  browser::OutlinedButton* restore_;
  QPointer<SettingsConfirmDialog> question_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
