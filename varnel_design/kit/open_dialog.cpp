/*
 * Turns a dialog's finished or destroyed signal into a result that a coroutine awaits.
 */
#include "varnel_design/kit/open_dialog.h"

#include "foundation/async/completion.h"

#include <QDialog>
#include <QTimer>

namespace varnel::design {

QCoro::Task<int> openDialog(QDialog* dialog) {
  const foundation::async::Completion<int> closed;
  // Holds the completion by value, so a queued result can still be delivered after the dialog is
  // gone.
  const auto later = [closed](int result) {
    QTimer::singleShot(0, [closed, result] { closed.complete(result); });
  };
  QObject::connect(dialog, &QDialog::finished, dialog, later);
  QObject::connect(dialog, &QObject::destroyed, [later] { later(QDialog::Rejected); });
  dialog->open();
  co_return co_await closed.wait();
}

}  // namespace varnel::design
