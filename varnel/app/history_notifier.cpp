/*
 * Mirrors the stored history through reload(), which the constructor, refresh() and deleteEntry()
 * share. Life holds the store and a read counter, and outlives the notifier while a read is
 * pending.
 */
#include "varnel/app/history_notifier.h"

#include <utility>

namespace varnel::app {

struct HistoryNotifier::Life {
  HistoryNotifier* owner = nullptr;
  LocalStorePtr store;
  quint64 generation = 0;
};

HistoryNotifier::HistoryNotifier(LocalStorePtr store)
    : foundation::StateHolder<QList<HistoryEntry>>(QList<HistoryEntry>{}),
      life_(std::make_shared<Life>(Life{this, std::move(store), 0})),
      loaded_(reload(life_)) {}

HistoryNotifier::~HistoryNotifier() { life_->owner = nullptr; }

QCoro::Task<void> HistoryNotifier::reload(std::shared_ptr<Life> life) {
  const quint64 generation = ++life->generation;
  QList<HistoryEntry> entries = co_await life->store->loadHistory();
  // If reads 1 and 2 overlap and 1 answers last, the counter stands at 2, so its list is dropped.
  if (life->owner && life->generation == generation) life->owner->set(std::move(entries));
}

QCoro::Task<void> HistoryNotifier::refresh() { return reload(life_); }

QCoro::Task<void> HistoryNotifier::deleteEntry(QString id) {
  const auto life = life_;
  co_await life->store->deleteHistory(std::move(id));
  co_await reload(life);
}

QCoro::Task<void> HistoryNotifier::clearAll() {
  const auto life = life_;
  co_await life->store->clearHistory();
  // Outdates reads begun before the clear finished, which could otherwise bring removed entries
  // back.
  ++life->generation;
  if (life->owner) life->owner->set({});
}

const foundation::Provider<std::shared_ptr<HistoryNotifier>> historyProvider(
    QStringLiteral("historyProvider"),
    [](foundation::Ref& ref) { return std::make_shared<HistoryNotifier>(ref.read(localStoreProvider)); });

}  // namespace varnel::app
