#pragma once

#include <QString>
#include <QTimer>

#include <functional>

namespace varnel::browser {

// The text of an answer as its pieces stream in, handed on once per turn of the event loop. A server
// can send thousands of pieces in one read; handing on each would copy the whole answer and publish the
// conversation anew for every one of them, and hold the window for seconds.
class StreamedAnswer {
 public:
  using Publish = std::function<void(const QString& text)>;

  explicit StreamedAnswer(Publish hand);

  void append(const QString& piece);
  // Hands on what has not been handed on yet, at once.
  void publish();

  const QString& text() const { return text_; }
  bool isEmpty() const { return text_.isEmpty(); }

 private:
  Publish publish_;
  QString text_;
  bool pending_ = false;
  QTimer timer_;
};

}  // namespace varnel::browser
