#pragma once

#include "foundation/async/shared_task.h"
#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel/app/local_store_provider.h"
#include "varnel_core/history_entry.h"

#include <QCoroTask>
#include <QList>

#include <memory>

namespace varnel::app {

// The browsing history as last read from the local store, newest first. The browser adds entries
// straight to the store and then asks for a fresh read; this list follows its own deletions too. Changes go
// to the store first and show only once they are stored.
class HistoryNotifier : public foundation::StateHolder<QList<HistoryEntry>> {
 public:
  explicit HistoryNotifier(LocalStorePtr store);
  ~HistoryNotifier() override;

  // Completes when the first load has finished; raises its failure.
  QCoro::Task<void> ready() const { return loaded_.wait(); }

  // Reads the list again, for a visit the browser has just stored.
  QCoro::Task<void> refresh();
  // Deletes the stored entries with this id, then reads the whole list again.
  QCoro::Task<void> deleteEntry(QString id);
  // Raises StateError "Browsing history could not be cleared." when the store refuses; the list then
  // stays as it was.
  QCoro::Task<void> clearAll();

 private:
  struct Life;

  // Only the newest read may publish: an earlier one that answers late would bring back what a
  // deletion or a clear removed meanwhile.
  static QCoro::Task<void> reload(std::shared_ptr<Life> life);

  std::shared_ptr<Life> life_;
  foundation::async::SharedTask<> loaded_;
};

extern const foundation::Provider<std::shared_ptr<HistoryNotifier>> historyProvider;

}  // namespace varnel::app
