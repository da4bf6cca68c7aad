#pragma once

#include <QWidget>

class QLabel;

namespace varnel::browser {

// A small bold muted heading over a group of rows (the day headings of the history page).
class VarnelSectionHeader : public QWidget {
  Q_OBJECT

 public:
  explicit VarnelSectionHeader(const QString& text, QWidget* parent = nullptr);

  QString text() const;

 private:
  QLabel* label_;
};

}  // namespace varnel::browser
