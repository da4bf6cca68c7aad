#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace engine {

// The moment the app's first frame is on screen. The host subscribes (it shows its window then, and the
// app restores its tabs after it); the app reports it, either directly with markDrawn or by naming its
// root widget, whose first paint counts. Callbacks run once each, from the event loop, after the frame;
// a callback added after the frame runs soon after it is added.
//
// A hidden widget never paints. A host that keeps its window hidden until the first frame therefore
// needs the app to call markDrawn once its root is built and laid out; watch suits a root whose window
// is already shown.
class FirstFrame : public QObject {
 public:
  void onFirstFrame(std::function<void()> callback);
  void watch(QWidget* root);
  void markDrawn();
  bool drawn() const { return drawn_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void runLater(std::function<void()> callback);

  bool drawn_ = false;
  std::vector<std::function<void()>> waiting_;
  QPointer<QWidget> root_;
};

}  // namespace engine
