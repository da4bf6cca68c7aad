#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace varnel::browser {

// A page's 56-pixel title bar: the title, then the page's actions at the end. On a page pushed over
// another it starts with a back button, which closes the page as Esc does.
class VarnelPageHeader : public QWidget {
  Q_OBJECT

 public:
  VarnelPageHeader(const QString& title, const QList<QWidget*>& actions, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  // Centred while the window is narrow, at the start from the wide layout on.
  void setTitleCentred(bool centred);
  QWidget* backButton() const { return back_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* title_;
  QWidget* back_;
  QHBoxLayout* row_;
};

}  // namespace varnel::browser
