/*
 * Each report changes one field of the shared state and carries the other over, and skips set()
 * when nothing would change, so a run of identical failures sets the state once.
 */
#include "foundation/preferences/storage_alerts.h"

namespace foundation {

StorageAlerts& StorageAlerts::instance() {
  static StorageAlerts alerts;
  return alerts;
}

void StorageAlerts::reportDataSetAside() {
  if (!state().dataSetAside) {
    set(StorageTrouble{true, state().saveFailure});
  }
}

void StorageAlerts::reportSaveFailure(const QString& sentence) {
  if (state().saveFailure != sentence) {
    set(StorageTrouble{state().dataSetAside, sentence});
  }
}

void StorageAlerts::reportSaved() {
  if (!state().saveFailure.isEmpty()) {
    set(StorageTrouble{state().dataSetAside, QString()});
  }
}

}  // namespace foundation
