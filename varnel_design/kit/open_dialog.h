#pragma once

#include <QCoroTask>

class QDialog;

namespace varnel::design {

// Shows `dialog` window-modal with open(), never a nested event loop, and completes with its result
// code once it has closed. A dialog destroyed before it finished counts as rejected. The result arrives
// on a later turn of the event loop, so the caller may delete the dialog as soon as it has it.
QCoro::Task<int> openDialog(QDialog* dialog);

}  // namespace varnel::design
