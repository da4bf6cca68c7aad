/*
 * Awaits a save and turns its outcome into a notice and a bool.
 */
#include "varnel/pages/settings/save_preference.h"

#include "varnel_design/kit/message_queue.h"

#include <QDebug>

namespace varnel::pages {

QCoro::Task<bool> savePreference(SettingsContext::Notice notice, std::function<QCoro::Task<void>()> action,
                                 std::optional<QString> success) {
  try {
    // The callable is a by-value parameter, so it and its captures stay in this frame throughout
    // the await.
    co_await action();
  } catch (const std::exception& failure) {
    qWarning() << "settings: preference not saved:" << failure.what();
    notice(kPreferenceNotSaved, design::MessageQueue::kLong);
    co_return false;
  }
  if (success) notice(*success, design::MessageQueue::kShort);
  co_return true;
}

}  // namespace varnel::pages
