#pragma once

#include <QWidget>

#include <functional>

namespace varnel::browser {

// Shown in the assistant once a guest has used the guest messages: a short note and the button that
// starts signing in.
class AssistantSignInCard : public QWidget {
  Q_OBJECT

 public:
  explicit AssistantSignInCard(std::function<void()> onSignIn, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varnel::browser
