#pragma once

#include <QPointer>
#include <QWidget>

namespace varnel::design {

// A surface hung under a field (a suggestion list): a child of the field's window placed `gap` px
// below the field's bottom-left corner and following it. It never takes focus, so the caret stays in
// the field while the user clicks in it.
class AnchoredPopup : public QWidget {
  Q_OBJECT

 public:
  AnchoredPopup(QWidget* anchor, QWidget* content, int gap = 6);

  // Width of the popup and the largest height it may take; the content decides below that.
  void setExtent(int width, int maxHeight);
  void popup();
  void dismiss();
  // Where the popup sits in its window's coordinates.
  QRect placement() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  void place();

  QPointer<QWidget> anchor_;
  QWidget* content_;
  int gap_;
  int width_ = 300;
  int maxHeight_ = 380;
};

}  // namespace varnel::design
