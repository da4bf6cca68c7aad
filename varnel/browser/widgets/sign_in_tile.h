#pragma once

#include <QWidget>

namespace varnel::browser {

// The assistant symbol on a rounded tile of faint accent: the emblem of the sign-in screens.
class SignInTile : public QWidget {
  Q_OBJECT

 public:
  explicit SignInTile(int size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varnel::browser
