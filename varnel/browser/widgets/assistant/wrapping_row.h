#pragma once

#include <QWidget>

namespace varnel::browser {

// Buttons side by side at their own width, going on to a new line where the row is too narrow, so a
// narrow panel neither squeezes their labels nor grows wider than its column.
class WrappingRow : public QWidget {
  Q_OBJECT

 public:
  WrappingRow(int top, int spacing, QWidget* parent = nullptr);

  void addWidget(QWidget* widget);
  // Room between lines; the spacing between buttons unless set.
  void setRowSpacing(int spacing);
  // Each line in the middle of the row rather than at its start.
  void setCentered(bool centered);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, arrange(width(), false)}; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places the children for the row's width and takes the height they need.
  void placeItems();
  // Places the children for `width` when `place`, and gives the height they take.
  int arrange(int width, bool place) const;

  int top_;
  int spacing_;
  int rowSpacing_;
  bool centered_ = false;
  QList<QWidget*> items_;
};

}  // namespace varnel::browser
