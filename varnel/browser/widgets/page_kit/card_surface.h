#pragma once

#include <QWidget>

namespace varnel::browser::page_kit {

// The pages' card: the theme's surface colour on a rounded rectangle with a quiet outline, so that
// cards stand apart from the page in light and dark alike.
class CardSurface : public QWidget {
  Q_OBJECT

 public:
  explicit CardSurface(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varnel::browser::page_kit
