#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace varnel::browser {

// The find-in-page row: the query field, the found / not-found status and the previous, next and close
// buttons. It owns no search: the browser page runs it through the callbacks.
class FindBar : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(bool forward)> find;
    std::function<void()> close;
  };

  explicit FindBar(Callbacks callbacks, QWidget* parent = nullptr);

  // None hides the status; true shows "Found", false "Not found".
  void setFound(std::optional<bool> found);

  QLineEdit* field() const { return field_; }
  QLabel* status() const { return status_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QToolButton* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Callbacks callbacks_;
  QLineEdit* field_;
  QLabel* status_;
  QToolButton* previous_;
  QToolButton* next_;
  QToolButton* close_;
};

}  // namespace varnel::browser
