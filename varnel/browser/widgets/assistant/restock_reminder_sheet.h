#pragma once

#include "varnel/agent/restock_reminder_request.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace varnel::browser {

class FilledButton;
class TextButton;

using RestockSave = std::function<QCoro::Task<QString>(agent::RestockReminderRequest request)>;

// The form behind "Set stock reminder": the exact product and variant, its page and how often it is
// checked. It finishes with the text the save returned, or with nothing when the user leaves it.
class RestockReminderSheet : public QWidget {
  Q_OBJECT

 public:
  RestockReminderSheet(const QList<agent::RestockPageChoice>& choices, RestockSave save,
                       QWidget* parent = nullptr);

  // Shows the sheet over `window` and completes when it closes.
  static QCoro::Task<std::optional<QString>> show(QWidget* window, QList<agent::RestockPageChoice> choices,
                                                  RestockSave save);

  bool isSaving() const { return saving_; }

 signals:
  void finished(std::optional<QString> confirmation);

 private:
  static QCoro::Task<void> confirm(QPointer<RestockReminderSheet> self);
  void setSaving(bool saving);

  QList<agent::RestockPageChoice> pages_;
  RestockSave save_;
  QComboBox* page_ = nullptr;
  QLineEdit* product_;
  QLabel* productError_;
  QLineEdit* url_;
  QLabel* urlError_;
  QComboBox* interval_;
  QLabel* error_;
  FilledButton* confirm_;
  TextButton* cancel_;
  bool saving_ = false;
};

}  // namespace varnel::browser
