#pragma once

#include <QWidget>

#include <functional>

class QBoxLayout;

namespace varnel::devtools {

// One "name: value;" row of the inspector in monospace, selectable, with a button that copies it.
class PropertyRow : public QWidget {
  Q_OBJECT

 public:
  PropertyRow(const QString& name, const QString& value, std::function<void(const QString&)> copyText,
              QWidget* parent);

  const QString& name() const { return name_; }
  const QString& value() const { return value_; }

 private:
  QString name_;
  QString value_;
};

// A small muted line of the inspector.
QWidget* inspectorNote(const QString& text, QWidget* parent);

}  // namespace varnel::devtools
