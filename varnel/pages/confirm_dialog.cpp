/*
 * Builds a message box from the question, waits for it in a coroutine and turns the clicked button
 * into the answer.
 */
#include "varnel/pages/confirm_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel_design/kit/open_dialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace varnel::pages {

QCoro::Task<bool> askToConfirm(QPointer<QWidget> parent, ConfirmQuestion question) {
  if (!parent) co_return false;
  QPointer<QMessageBox> box = new QMessageBox(parent);
  box->setObjectName(question.key);
  box->setWindowTitle(question.title);
  // Markup characters in the question show as typed.
  box->setTextFormat(Qt::PlainText);
  box->setText(question.title);
  box->setInformativeText(question.text);
  box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* yes = box->addButton(question.action, QMessageBox::AcceptRole);
  yes->setObjectName(question.key + QStringLiteral("-confirm"));
  browser::page_kit::dressAsPanel(box);
  co_await design::openDialog(box);
  // The parent owns the box and may be destroyed during the wait; yes would then dangle as well.
  if (!box) co_return false;
  const bool confirmed = box->clickedButton() == yes;
  box->deleteLater();
  co_return confirmed;
}

}  // namespace varnel::pages
