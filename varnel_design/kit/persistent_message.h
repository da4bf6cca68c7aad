#pragma once

#include "varnel_design/kit/overlay_host.h"

#include <functional>

class QLabel;
class QPushButton;

namespace varnel::design {

// A message at the bottom of the window that stays until the user closes it or takes its one action
// ("Downloaded: report.pdf" with "Downloads"). A new message replaces the one shown. Only the message
// takes the pointer; the rest of the window stays usable. `bottomMargin` lifts a second kind of message
// above the slot of the first, so neither hides the other.
class PersistentMessage : public OverlayHost {
  Q_OBJECT

 public:
  explicit PersistentMessage(QWidget* window, int bottomMargin = 16);

  // Without an action label the message has no action, only its close button.
  void present(const QString& text, const QString& actionLabel, std::function<void()> action);
  void dismiss();

  QString shownText() const;
  QPushButton* actionButton() const { return action_; }
  QPushButton* closeButton() const { return close_; }

 signals:
  // The message went away: closed, its action taken, or dismissed by the app.
  void dismissed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void windowResized() override;

 private:
  void applyColours();
  void place();

  QWidget* bubble_;
  QLabel* label_;
  // As given: the label shows it with room to break a long file name or address.
  QString text_;
  QPushButton* action_;
  QPushButton* close_;
  std::function<void()> onAction_;
  int bottomMargin_;
};

}  // namespace varnel::design
