#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace varnel::browser {

// The user's own turn: plain text on the right, in a bubble with a sharp lower right corner.
class UserBubble : public QWidget {
  Q_OBJECT

 public:
  explicit UserBubble(const QString& text, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const;
  // The label's least width follows the bubble's own width (fitWidth): counted here, it would hold the list
  // at the width it once had, so a narrowed panel would cut the bubble and everything beside it.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitWidth();

  QWidget* bubble_;
  QLabel* label_;
};

}  // namespace varnel::browser
