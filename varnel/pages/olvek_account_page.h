#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/subscription.h"
#include "varnel/services/olvek_user_profile.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace varnel::services {
class GuestManager;
}

namespace varnel::pages {

// The signed-in Olvek account: its e-mail address and plan, sign-out, and sign-in when there is no
// session. The account is read once when the page opens, again after "Retry" or a sign-in here.
class OlvekAccountPage : public QWidget {
  Q_OBJECT

 public:
  // Shows the sign-in dialog over `context`; true after a successful sign-in.
  using SignIn = std::function<QCoro::Task<bool>(QWidget* context)>;

  static inline const QString kUnavailable =
      QStringLiteral("Your account could not be loaded. Check your connection and retry.");

  OlvekAccountPage(std::shared_ptr<services::GuestManager> guests, SignIn signIn, QWidget* parent = nullptr);

  // The texts shown in the page's list, top to bottom (labels and button captions).
  QStringList shownTexts() const;
  bool isBusy() const { return busy_; }

  void loadProfile();
  void signIn();
  void signOut();

 private:
  struct Loaded {
    std::optional<services::OlvekUserProfile> profile;
    QString failure;
  };

  static QCoro::Task<void> load(QPointer<OlvekAccountPage> self,
                                std::shared_ptr<services::GuestManager> guests, int generation);
  static QCoro::Task<void> runSignIn(QPointer<OlvekAccountPage> self, SignIn signIn);
  static QCoro::Task<void> runSignOut(QPointer<OlvekAccountPage> self,
                                      std::shared_ptr<services::GuestManager> guests);
  void rebuild();

  std::shared_ptr<services::GuestManager> guests_;
  SignIn signIn_;
  foundation::Subscription subscription_;
  // None while the read runs.
  std::optional<Loaded> loaded_;
  int generation_ = 0;
  bool busy_ = false;
  std::optional<QString> status_;
  QVBoxLayout* list_;
};

}  // namespace varnel::pages
