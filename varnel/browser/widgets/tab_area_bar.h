#pragma once

#include <QWidget>

class QHBoxLayout;

namespace varnel::browser {

// The look of the thin bars under the toolbar that speak of the tab in front: one row on the window's
// alternate background, its parts laid out by the bar that derives from it.
class TabAreaBar : public QWidget {
  Q_OBJECT

 public:
  explicit TabAreaBar(QWidget* parent = nullptr);

 protected:
  QHBoxLayout* row() const { return row_; }
  void paintEvent(QPaintEvent* event) override;

 private:
  QHBoxLayout* row_;
};

}  // namespace varnel::browser
