#pragma once

#include "foundation/preferences/storage_alerts.h"
#include "foundation/subscription.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace varnel::design {
class PersistentMessage;
}

namespace varnel::browser {

// Tells the user of trouble with the stored data. Data set aside is told once, in a short message. Saves
// that fail are told in a lasting notice, the kind that stays until closed, for as long as they fail: a
// new reason replaces its sentence and the first save that succeeds takes it away. A notice the user
// closed stays closed until the reason changes or a save succeeds. Trouble found before the window
// existed (a damaged file at start) is told as soon as this is made.
class StorageNotices {
 public:
  static constexpr const char* kSetAsideText =
      "Some saved data could not be read. A copy was kept aside unchanged, and the browser goes on "
      "without it.";

  using Show = std::function<void(const QString& text)>;

  // `show` puts up a short message; the lasting notice goes over `window`, above its other messages, and
  // stays above the pages opened later when `window` is the app's page stack.
  StorageNotices(foundation::StorageAlerts& alerts, QWidget* window, Show show);
  ~StorageNotices();
  StorageNotices(const StorageNotices&) = delete;
  StorageNotices& operator=(const StorageNotices&) = delete;

  design::PersistentMessage* saveNotice() const { return saveNotice_; }

 private:
  void onTrouble(const foundation::StorageTrouble& trouble);

  Show show_;
  QPointer<design::PersistentMessage> saveNotice_;
  bool toldSetAside_ = false;
  // Why saves fail now; empty while they succeed.
  QString failure_;
  // The reason whose notice the user closed.
  QString closedFailure_;
  foundation::Subscription subscription_;
};

}  // namespace varnel::browser
