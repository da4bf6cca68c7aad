#pragma once

#include <QComboBox>

namespace varnel::design {

// A combo box that fits the box its layout gives it: it asks for the width of its longest item but makes do
// with less, showing the chosen item elided with its whole wording in the tooltip, and opens a list wide
// enough for every item whole. A plain combo box insists on its longest item and is cut by a panel of
// fixed width once the text grows.
class ElidingComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ElidingComboBox(QWidget* parent = nullptr);

  // The text as it shows in the box now: the chosen item, or the placeholder, elided to the box.
  QString shownText() const;

  QSize minimumSizeHint() const override;
  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString wholeText() const;
  int textWidth() const;
  void updateToolTip();
};

}  // namespace varnel::design
