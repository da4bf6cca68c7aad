#include "varnel/browser/page/storage_notices.h"

#include <utility>

namespace varnel::browser {

StorageNotices::StorageNotices(foundation::StorageAlerts& alerts, Show show) : show_(std::move(show)) {
  onTrouble(alerts.state());
  subscription_ = alerts.listen([this](const foundation::StorageTrouble& trouble) { onTrouble(trouble); });
}

void StorageNotices::onTrouble(const foundation::StorageTrouble& trouble) {
  if (trouble.dataSetAside && !toldSetAside_) {
    toldSetAside_ = true;
    show_(QString::fromUtf8(kSetAsideText));
  }
  if (!trouble.saveFailure.isEmpty() && !toldSaveFailure_) {
    toldSaveFailure_ = true;
    show_(trouble.saveFailure);
  }
}

}  // namespace varnel::browser
