#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace varnel::app {

// Tells when the window comes back to the user after being minimised or hidden: the desktop's
// equivalent of an app returning to the foreground.
class WindowResumeWatcher : public QObject {
  Q_OBJECT

 public:
  explicit WindowResumeWatcher(QObject* parent = nullptr) : QObject(parent) {}

  // Follows `window` (a top-level widget) from now on; a new window replaces the old one.
  void watch(QWidget* window);

 signals:
  void resumed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  bool away_ = false;
};

}  // namespace varnel::app
