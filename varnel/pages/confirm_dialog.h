#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace varnel::pages {

struct ConfirmQuestion {
  // Object name of the box; its confirming button is named key + "-confirm".
  QString key;
  QString title;
  QString text;
  QString action;
};

// A question with "Cancel" and one confirming button, window-modal without a nested event loop. True
// only for the confirming button: cancelling, closing or the parent going away answer false.
QCoro::Task<bool> askToConfirm(QPointer<QWidget> parent, ConfirmQuestion question);

}  // namespace varnel::pages
