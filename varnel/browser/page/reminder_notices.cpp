#include "varnel/browser/page/reminder_notices.h"

namespace varnel::browser {

namespace {

// Above the slot of the page's short and lasting messages.
constexpr int kAboveOtherMessages = 80;

}  // namespace

ReminderNotices::ReminderNotices(QWidget* window, Open open)
    : message_(new design::PersistentMessage(window, kAboveOtherMessages)), open_(std::move(open)) {
  message_->setObjectName(QStringLiteral("reminder-notice"));
  QObject::connect(message_, &design::PersistentMessage::dismissed, message_, [this] { showNext(); });
}

// The message is the window's child; it goes with these notices, which its signal reaches.
ReminderNotices::~ReminderNotices() { delete message_; }

void ReminderNotices::show(services::AutomationNotification reminder) {
  waiting_.push_back(std::move(reminder));
  if (message_->isHidden()) showNext();
}

void ReminderNotices::showNext() {
  if (waiting_.empty()) return;
  const services::AutomationNotification reminder = std::move(waiting_.front());
  waiting_.pop_front();
  message_->present(reminder.title + QStringLiteral(": ") + reminder.body,
                    reminder.url ? QStringLiteral("Open page") : QStringLiteral("View"),
                    [open = open_, url = reminder.url] { open(url); });
}

}  // namespace varnel::browser
