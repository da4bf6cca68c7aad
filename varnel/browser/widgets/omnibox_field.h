#pragma once

#include <QLineEdit>

#include <functional>

namespace varnel::browser {

// The address field. Keys reach `keyHook` before the field: a hook that answers true consumes the key
// (Up and Down move the dropdown's highlight instead of the caret).
class OmniboxField : public QLineEdit {
  Q_OBJECT

 public:
  using KeyHook = std::function<bool(QKeyEvent*)>;

  explicit OmniboxField(QWidget* parent = nullptr);

  void setKeyHook(KeyHook hook) { keyHook_ = std::move(hook); }

 signals:
  void focusChanged(bool focused, Qt::FocusReason reason);

 protected:
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  KeyHook keyHook_;
};

}  // namespace varnel::browser
