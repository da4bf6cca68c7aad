#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;

namespace varnel::browser {

// The sign-in dialog's frame: a header with the assistant tile, the title and a close button, a thin
// progress strip while busy, the content, and a footer on the secure sign-in. Below 360 pixels of
// height it turns compact: the title on at most two lines, no subtitle and no footer.
class OlvekSignInFrame : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCompactBelow = 360;

  OlvekSignInFrame(QWidget* content, std::function<void()> onClose, QWidget* parent = nullptr);

  void setBusy(bool busy);
  bool isCompact() const { return compact_; }

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyCompact(bool compact);
  void recolor();

  QLabel* title_;
  QLabel* subtitle_;
  QProgressBar* progress_;
  QWidget* footer_;
  QWidget* footerDivider_;
  QList<QWidget*> muted_;
  QList<QWidget*> dividers_;
  bool compact_ = false;
};

// What the dialog shows instead of the sign-in page when an attempt failed: the reason and, with a
// retry, "Try again".
class OlvekSignInError : public QWidget {
  Q_OBJECT

 public:
  OlvekSignInError(const QString& message, std::function<void()> retry, QWidget* parent = nullptr);
};

}  // namespace varnel::browser
