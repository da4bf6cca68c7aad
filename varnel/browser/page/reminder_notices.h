#pragma once

#include "varnel/services/automation_runner_types.h"
#include "varnel_design/kit/persistent_message.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>

namespace varnel::browser {

// The reminders that fell due, over the browser page. A short message that goes by in two seconds is
// easily missed, so each reminder stays until the user dismisses it or opens it; one that falls due
// meanwhile waits and follows. They sit above the page's other messages, which come and go under them.
class ReminderNotices {
 public:
  // Opens what a reminder is about: its page, or the saved reminders when it names none.
  using Open = std::function<void(const std::optional<QString>& url)>;

  ReminderNotices(QWidget* window, Open open);
  ~ReminderNotices();
  ReminderNotices(const ReminderNotices&) = delete;
  ReminderNotices& operator=(const ReminderNotices&) = delete;

  void show(services::AutomationNotification reminder);

  design::PersistentMessage* message() const { return message_; }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  void showNext();

  QPointer<design::PersistentMessage> message_;
  Open open_;
  std::deque<services::AutomationNotification> waiting_;
};

}  // namespace varnel::browser
