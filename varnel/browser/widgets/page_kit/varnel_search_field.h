#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

namespace varnel::browser {

// A rounded, filled search field with a magnifier; `onChanged` hears the text after every edit.
class VarnelSearchField : public QWidget {
  Q_OBJECT

 public:
  VarnelSearchField(const QString& hint, std::function<void(const QString&)> onChanged,
                    QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }

 private:
  QLineEdit* field_;
};

}  // namespace varnel::browser
