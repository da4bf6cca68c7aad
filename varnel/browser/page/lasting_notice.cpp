#include "varnel/browser/page/lasting_notice.h"

namespace varnel::browser {

namespace {

// Above the slot of the page's short and lasting messages.
constexpr int kAboveOtherMessages = 80;

}  // namespace

LastingNotice::LastingNotice(QWidget* window, Open open, std::function<void()> gone)
    : message_(new design::PersistentMessage(window, kAboveOtherMessages)), open_(std::move(open)) {
  message_->setObjectName(QStringLiteral("reminder-notice"));
  QObject::connect(message_, &design::PersistentMessage::dismissed, message_, std::move(gone));
}

// The message is the window's child; it goes with this notice, which its signal reaches.
LastingNotice::~LastingNotice() { delete message_; }

void LastingNotice::show(const services::AutomationNotification& notice) {
  message_->present(notice.title + QStringLiteral(": ") + notice.body,
                    notice.url ? QStringLiteral("Open page") : QStringLiteral("View"),
                    [open = open_, url = notice.url] { open(url); });
}

bool LastingNotice::busy() const { return message_ && !message_->isHidden(); }

}  // namespace varnel::browser
