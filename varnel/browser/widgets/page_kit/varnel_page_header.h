#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace varnel::browser {

// A page's 56-pixel title bar: the title, then the page's actions at the end.
class VarnelPageHeader : public QWidget {
  Q_OBJECT

 public:
  VarnelPageHeader(const QString& title, const QList<QWidget*>& actions, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  // Centred while the window is narrow, at the start from the wide layout on.
  void setTitleCentred(bool centred);

 private:
  QLabel* title_;
  QHBoxLayout* row_;
};

}  // namespace varnel::browser
