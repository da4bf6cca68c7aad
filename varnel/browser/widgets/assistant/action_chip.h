#pragma once

#include <QAbstractButton>

namespace varnel::browser {

// A pill-shaped suggestion under an answer or in the empty panel: a thin outline around its label, at
// least 40 px tall. Painted directly, as a list of answers holds many of them and redraws while a
// streamed answer grows.
class ActionChip : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ActionChip(const QString& label, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int kPadding = 14;
  static constexpr int kHeight = 40;
};

}  // namespace varnel::browser
