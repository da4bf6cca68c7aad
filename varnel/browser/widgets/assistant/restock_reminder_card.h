#pragma once

#include "varnel/browser/widgets/assistant/restock_reminder_sheet.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace varnel::browser {

// Offered under an answer that reports a product as unavailable: opens the restock form and, once it
// saved, shows what the save said in place of the offer. It keeps its state while its answer is shown.
class RestockReminderCard : public QWidget {
  Q_OBJECT

 public:
  RestockReminderCard(QList<agent::RestockPageChoice> choices, RestockSave save, const QString& key,
                      QWidget* parent = nullptr);

  bool isDismissed() const { return dismissed_; }
  std::optional<QString> confirmation() const { return confirmation_; }
  void setChoices(QList<agent::RestockPageChoice> choices) { choices_ = std::move(choices); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static QCoro::Task<void> review(QPointer<RestockReminderCard> self);
  void rebuild();

  QList<agent::RestockPageChoice> choices_;
  RestockSave save_;
  bool dismissed_ = false;
  bool busy_ = false;
  std::optional<QString> confirmation_;
};

}  // namespace varnel::browser
