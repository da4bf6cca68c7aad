#pragma once

#include "foundation/state_holder.h"

#include <QString>

namespace foundation {

// Trouble with the user's stored data that the window must tell the user about: stored data that
// could not be read and was set aside, and saves that fail.
struct StorageTrouble {
  // Some stored data could not be read; it was kept aside unchanged and the browser goes on without it.
  bool dataSetAside = false;
  // Why the latest save failed, as the user reads it; empty while saves succeed.
  QString saveFailure;
};

// The one holder of the program's storage trouble, fed by the preference store and the stores above
// it; the window listens. UI thread only.
class StorageAlerts : public StateHolder<StorageTrouble> {
 public:
  static StorageAlerts& instance();

  void reportDataSetAside();
  void reportSaveFailure(const QString& sentence);
  void reportSaved();

 private:
  StorageAlerts() : StateHolder<StorageTrouble>(StorageTrouble{}) {}
};

}  // namespace foundation
