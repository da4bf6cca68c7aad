#pragma once

#include "varnel/services/automation_runner_types.h"
#include "varnel_design/kit/persistent_message.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace varnel::browser {

// The notice of a reminder that fell due or of scheduled research that failed, over the browser page. A
// short message that goes by in two seconds is easily missed, so it stays until the user dismisses it or
// opens what it is about. It sits above the page's other messages, which come and go under it. One is
// shown at a time: the automation runner keeps the next until this one is gone.
class LastingNotice {
 public:
  // Opens what a notice is about: a reminder's page, or the saved automations when it names none.
  using Open = std::function<void(const std::optional<QString>& url)>;

  // `gone` is called each time the user dismissed the notice or opened what it is about.
  LastingNotice(QWidget* window, Open open, std::function<void()> gone);
  ~LastingNotice();
  LastingNotice(const LastingNotice&) = delete;
  LastingNotice& operator=(const LastingNotice&) = delete;

  void show(const services::AutomationNotification& notice);
  // On screen, or waiting under a page that covers the browser until the user acts on it.
  bool busy() const;

  design::PersistentMessage* message() const { return message_; }

 private:
  QPointer<design::PersistentMessage> message_;
  Open open_;
};

}  // namespace varnel::browser
