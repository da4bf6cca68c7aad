#pragma once

#include "varnel/browser/home/home_quick_actions.h"

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace varnel::browser {

// Asks for the detail a quick action needs: "Start task" closes with the trimmed text, and does
// nothing while it is blank; "Cancel", Escape or closing gives nothing.
class QuickActionDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kFieldWidth = 400;

  QuickActionDialog(const HomeQuickAction& action, QWidget* parent = nullptr);

  QPlainTextEdit* field() const { return field_; }
  QPushButton* startButton() const { return start_; }
  // The answer once "Start task" accepted it.
  const QString& answer() const { return answer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void submit();
  void fitField();

  QPlainTextEdit* field_;
  QPushButton* start_;
  QString answer_;
};

}  // namespace varnel::browser
