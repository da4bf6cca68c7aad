#pragma once

#include "foundation/async/timer_source.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>

namespace varnel::browser {

// The short line a guarded surface shows by the button or the keys it refused, so that a click or a key
// that did nothing is answered at once: what to do instead. It lies over its window's content, in the
// window's inverse colours, follows its button as the surface slides or the window changes, and goes by
// itself a few seconds on.
class SurfaceGuardNotice : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kShownFor{4000};

  // Where a notice of `size` goes in a window of `window` by `anchor` (in the window's coordinates): below
  // it when it fits there, else above it, its right edge with the anchor's, always wholly within the
  // window, even while the anchor is still partly or wholly outside it.
  static QRect placement(QSize size, const QRect& anchor, const QRect& window);

  explicit SurfaceGuardNotice(QWidget* window);

  // Shows `text` by `anchor`, a widget of the notice's window, from now on.
  void tell(const QString& text, QWidget* anchor);
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow(QWidget* anchor);
  void place();

  QString text_;
  QPointer<QWidget> anchor_;
  // The anchor and what holds it up to the window: any of them moving moves the anchor.
  QList<QPointer<QWidget>> followed_;
  std::unique_ptr<foundation::async::TimerHandle> hideAt_;
};

}  // namespace varnel::browser
