#pragma once

#include <QLayout>
#include <QList>

namespace varnel::browser::page_kit {

// A row of widgets at their preferred sizes, `spacing` apart, that goes on in the next line where the
// width runs out, so that a narrow window shows every one of them (the category chips of a page).
class WrappingRow : public QLayout {
 public:
  explicit WrappingRow(int spacing, QWidget* parent = nullptr);
  ~WrappingRow() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Lays the items out in `rect` when `apply`; the height they take either way.
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int gap_;
};

}  // namespace varnel::browser::page_kit
