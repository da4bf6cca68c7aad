#pragma once

#include "varnel_design/kit/message_queue.h"
#include "varnel_design/kit/overlay_host.h"

class QLabel;
class QGraphicsOpacityEffect;

namespace varnel::design {

// Shows a MessageQueue's current message at the bottom of the window, centred, as plain text. It lets
// the pointer through everywhere but on the message itself.
class MessageBar : public OverlayHost {
  Q_OBJECT

 public:
  explicit MessageBar(QWidget* window);

  MessageQueue& queue() { return queue_; }
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void windowResized() override;

 private:
  void applyColours();
  void present(const std::optional<QString>& text);
  void place();

  QWidget* bubble_;
  QLabel* label_;
  // As given: the label shows it with room to break a long file name or address.
  QString text_;
  QGraphicsOpacityEffect* fade_;
  MessageQueue queue_;
};

}  // namespace varnel::design
