#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/subscription.h"
#include "varnel/pages/settings/settings_context.h"
#include "varnel/services/olvek_user_profile.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace varnel::services {
class GuestManager;
}

namespace varnel::pages {

// Who is signed in to Olvek, the guest allowance, and the way to bookmarks and history.
class AccountSection : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kProfileFailed =
      QStringLiteral("Account details could not be loaded. Open your account to retry.");

  // "3 of 5 guest AI requests left", never below 0.
  static QString guestAllowance(int used);

  AccountSection(SettingsContext context, QWidget* parent = nullptr);

  const std::optional<services::OlvekUserProfile>& profile() const { return profile_; }

 private:
  void accountChanged();
  void rebuild();
  QCoro::Task<> fetchProfile(quint64 generation);

  SettingsContext context_;
  std::shared_ptr<services::GuestManager> guests_;
  foundation::Subscription watching_;
  bool hadSession_ = false;
  quint64 generation_ = 0;
  std::optional<services::OlvekUserProfile> profile_;
  bool profileFailed_ = false;
  QPointer<QWidget> cards_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
