#pragma once

#include "foundation/provider_container.h"
#include "varnel/app/stored_list_holder.h"
#include "varnel_core/reading_list_item.h"

#include <memory>

namespace varnel::app {

// The reading list in stored order. Items come only from the stored list: nothing is added here.
class ReadingListNotifier : public StoredListHolder<ReadingListItem> {
 public:
  explicit ReadingListNotifier(LocalStorePtr store);

  QCoro::Task<void> remove(QString id);
  // Marking read sets the read time to now (also for an item read before); unread clears it.
  QCoro::Task<void> setRead(QString id, bool read);
  // Stores an empty list rather than removing the key.
  QCoro::Task<void> clearAll();
};

extern const foundation::Provider<std::shared_ptr<ReadingListNotifier>> readingListProvider;

}  // namespace varnel::app
