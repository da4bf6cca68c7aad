#pragma once

#include "foundation/preferences/storage_alerts.h"
#include "foundation/subscription.h"

#include <QString>

#include <functional>

namespace varnel::browser {

// Tells the user, once each, that stored data was set aside and that saving fails. Trouble found before
// the window existed (a damaged file at start) is told as soon as this is made.
class StorageNotices {
 public:
  static constexpr const char* kSetAsideText =
      "Some saved data could not be read. A copy was kept aside unchanged, and the browser goes on "
      "without it.";

  using Show = std::function<void(const QString& text)>;

  StorageNotices(foundation::StorageAlerts& alerts, Show show);

 private:
  void onTrouble(const foundation::StorageTrouble& trouble);

  Show show_;
  bool toldSetAside_ = false;
  bool toldSaveFailure_ = false;
  foundation::Subscription subscription_;
};

}  // namespace varnel::browser
