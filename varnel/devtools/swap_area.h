#pragma once

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace varnel::devtools {

// An area that shows one of several faces: kept ones the owner holds (a list, a viewer) and passing
// ones (a note, a progress ring) that go when another face is shown.
class SwapArea : public QWidget {
  Q_OBJECT

 public:
  explicit SwapArea(QWidget* parent = nullptr);

  // Adds a face the area keeps for as long as it lives.
  void addKept(QWidget* face);
  void showKept(QWidget* face);
  // Shows a face that is dropped when the next one is shown.
  void showPassing(QWidget* face);
  QWidget* current() const;

 private:
  void dropPassing();

  QStackedLayout* stack_;
  QPointer<QWidget> passing_;
};

}  // namespace varnel::devtools
