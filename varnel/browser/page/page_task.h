#pragma once

#include "foundation/async/spawn.h"

#include <QCoroTask>
#include <QString>

namespace varnel::browser {

// Started from a button, a key or a view event: nothing may escape into the event loop.
template <typename T>
void startPageTask(QCoro::Task<T> task, const char* what) {
  foundation::spawn(std::move(task), QString::fromLatin1(what));
}

}  // namespace varnel::browser
