#pragma once

#include <QWidget>

namespace varnel::browser {

// The maker's AI mark, square at the given size.
class OlvekAiIcon : public QWidget {
  Q_OBJECT

 public:
  explicit OlvekAiIcon(int size, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int size_;
};

}  // namespace varnel::browser
