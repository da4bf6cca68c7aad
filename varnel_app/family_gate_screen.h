#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace varnel::browser {
class FilledButton;
class TextButton;
}  // namespace varnel::browser

namespace varnel::design {
class ProgressRing;
}

namespace varnel::app {

class WindowFrameController;

// The family gate's own screen, in the default theme: the wordmark with a progress ring while the gate
// loads, the error and "Try again" when loading failed, and the family-space message with "Open Family
// browsing" while child mode is on.
class FamilyGateScreen : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kFamilyMessage = QStringLiteral(
      "Your family space is active. A parent can unlock regular browsing from Family settings.");

  struct State {
    bool hasStatus = false;
    bool busy = false;
    std::optional<QString> error;
  };

  FamilyGateScreen(WindowFrameController* frame, std::function<void()> onOpen, std::function<void()> onRetry,
                   QWidget* parent = nullptr);

  void setState(const State& state);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  WindowFrameController* frame_;
  browser::FilledButton* open_;
  QLabel* message_;
  design::ProgressRing* progress_;
  QLabel* error_;
  browser::TextButton* retry_;
};

}  // namespace varnel::app
