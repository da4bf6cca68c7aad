/*
 * Removes reading list items, marks them read or unread, and empties the list. Each method gives
 * the base class's change a function that returns the next list; none returns nullopt, so an id
 * that matches nothing still yields a list, equal to the old one.
 */
#include "varnel/app/reading_list_notifier.h"

#include "foundation/time.h"

#include <utility>

namespace varnel::app {

using storage::LocalStore;
using Items = QList<ReadingListItem>;

ReadingListNotifier::ReadingListNotifier(LocalStorePtr store)
    : StoredListHolder(std::move(store), LocalStore::kReadingListKey, &LocalStore::loadReadingList,
                       &LocalStore::saveReadingList) {}

QCoro::Task<void> ReadingListNotifier::remove(QString id) {
  return change([id = std::move(id)](const Items& current) -> std::optional<Items> {
    Items next = current;
    next.removeIf([&id](const ReadingListItem& item) { return item.id == id; });
    return next;
  });
}

QCoro::Task<void> ReadingListNotifier::setRead(QString id, bool read) {
  return change([id = std::move(id), read](const Items& current) -> std::optional<Items> {
    // Taken when the change runs, not when setRead is called.
    const auto now = foundation::Time::now();
    Items next = current;
    for (auto& item : next) {
      if (item.id != id) continue;
      // Clearing the read time has its own flag beside the optional value. Marking read passes the
      // time and false; marking unread passes nullopt and true.
      item = item.copyWith({.isRead = read,
                            .readAt = read ? std::optional<foundation::Time>(now) : std::nullopt,
                            .clearReadAt = !read});
    }
    return next;
  });
}

QCoro::Task<void> ReadingListNotifier::clearAll() {
  return change([](const Items&) -> std::optional<Items> { return Items{}; });
}

const foundation::Provider<std::shared_ptr<ReadingListNotifier>> readingListProvider(
    QStringLiteral("readingListProvider"),
    [](foundation::Ref& ref) { return std::make_shared<ReadingListNotifier>(ref.read(localStoreProvider)); });

}  // namespace varnel::app
