#pragma once

#include "varnel/services/default_browser_service.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_platform/url_launcher.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QScrollArea;

namespace varnel::browser {
class FilledButton;
class TextButton;
}  // namespace varnel::browser

namespace varnel::design {
class IconButton;
}

namespace varnel::pages {

class OnboardingArt;
class OnboardingStepIndicator;

// What the onboarding page asks of its owner. Each returns a task that must not depend on the function
// object staying alive: the page may be gone by the time the task ends.
struct OnboardingCallbacks {
  // Records the AI notice and stores that onboarding is done.
  std::function<QCoro::Task<void>()> onComplete;
  // True only after a completed sign-in.
  std::function<QCoro::Task<bool>()> onSignIn;
  // What asking the desktop to make the browser its default came to.
  std::function<QCoro::Task<services::DefaultBrowserOutcome>()> onSetDefault;
};

// The three-step introduction of a first run: welcome, signing in to Olvek, choosing the browser as
// the default. One action runs at a time; "Skip" on any step, "Not now" on the last one and a
// successful "Set as default" end onboarding; an unsuccessful one says why under the buttons. Back (Esc,
// Alt+Left, the mouse's back button or "Previous step") goes one step back and never leaves the first step.
// Each step starts with the keys on its title; Tab stops only at controls that show when they have them.
class OnboardingPage : public QWidget, public design::BackRequestHandler {
  Q_OBJECT

 public:
  static inline const QString kStepFailed = QStringLiteral("Couldn’t finish that step. Please try again.");

  OnboardingPage(OnboardingCallbacks callbacks, std::shared_ptr<platform::UrlLauncher> launcher,
                 QWidget* parent = nullptr);

  int step() const { return step_; }
  bool isBusy() const { return busy_; }
  const std::optional<QString>& error() const { return error_; }
  bool isWideLayout() const { return wide_; }
  OnboardingArt* art() const { return art_; }

  bool handleBackRequest() override;

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildTopBar();
  QWidget* buildContent();
  QWidget* buildFooter();
  void run(std::function<QCoro::Task<void>()> action);
  static QCoro::Task<> runAction(QPointer<OnboardingPage> self, QCoro::Task<void> action);
  void returnKeys();
  QCoro::Task<void> primary(int step);
  void next();
  void apply();
  void relayout();
  void fitWide();
  // The title's height in `font` at `width`.
  int titleHeight(const QFont& font, int width) const;
  void setTitleSize(double size);
  void openLegalPage(bool privacy, QAbstractButton* link);
  static QCoro::Task<> showLegalPage(QPointer<OnboardingPage> self, QCoro::Task<std::optional<QString>> shown,
                                     QPointer<QAbstractButton> link);
  void recolor();

  OnboardingCallbacks callbacks_;
  std::shared_ptr<platform::UrlLauncher> launcher_;
  int step_ = 0;
  int shownStep_ = 0;
  bool busy_ = false;
  std::optional<QString> error_;
  bool wide_ = false;
  bool relayingOut_ = false;
  // The control that had the keys when the running action started, while the step is the same.
  QPointer<QWidget> pressed_;

  QScrollArea* scroll_;
  QWidget* canvas_;
  QWidget* logo_;
  design::IconButton* previous_;
  browser::TextButton* skip_;
  OnboardingStepIndicator* indicator_;
  QWidget* middle_;
  QBoxLayout* middleLayout_;
  OnboardingArt* art_;
  QWidget* content_;
  QLabel* eyebrow_;
  QLabel* title_;
  QLabel* body_;
  browser::FilledButton* primary_;
  browser::TextButton* later_;
  QLabel* errorLabel_;
  QWidget* footer_;
  QList<QWidget*> muted_;
  QList<browser::TextButton*> links_;
};

}  // namespace varnel::pages
