#include "varnel/browser/tab_manager.h"

#include "foundation/async/shared_task.h"
#include "foundation/async/spawn.h"
#include "foundation/async/write_chain.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/browser/browser_state.h"

#include <QUuid>

#include <coroutine>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace varnel::browser {

namespace {

QString randomUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Marks exactly the tab with `activeId` active; tabs already right are not copied again.
QList<BrowserTab> withActive(QList<BrowserTab> tabs, const QString& activeId) {
  for (auto& tab : tabs) {
    const bool active = tab.tabId == activeId;
    if (tab.isActive != active) tab = tab.copyWith({.isActive = active});
  }
  return tabs;
}

QHash<QString, QString> withoutTab(QHash<QString, QString> openers, const QString& tabId) {
  openers.remove(tabId);
  for (auto it = openers.begin(); it != openers.end();) {
    it = it.value() == tabId ? openers.erase(it) : std::next(it);
  }
  return openers;
}

}  // namespace

// --- TabManagerState ---

std::optional<BrowserTab> TabManagerState::activeTab() const {
  if (!activeTabId) return std::nullopt;
  for (const auto& tab : tabs) {
    if (tab.tabId == *activeTabId) return tab;
  }
  return std::nullopt;
}

qsizetype TabManagerState::indexOf(const QString& tabId) const {
  for (qsizetype i = 0; i < tabs.size(); ++i) {
    if (tabs[i].tabId == tabId) return i;
  }
  return -1;
}

std::optional<QString> TabManagerState::openerFor(const QString& tabId) const {
  const auto opener = openerTabIds.constFind(tabId);
  if (opener == openerTabIds.constEnd()) return std::nullopt;
  const qsizetype tabIndex = indexOf(tabId);
  const qsizetype openerIndex = indexOf(opener.value());
  if (tabIndex < 0 || openerIndex < 0) return std::nullopt;
  if (tabs[tabIndex].isPrivate != tabs[openerIndex].isPrivate) return std::nullopt;
  return opener.value();
}

bool TabManagerState::canGoBack() const {
  const auto tab = activeTab();
  if (!tab || BrowserState::isHome(tab->url)) return false;
  return tab->canGoBack || openerFor(tab->tabId).has_value();
}

TabManagerState TabManagerState::copyWith(const TabManagerStateChanges& changes) const {
  TabManagerState copy = *this;
  if (changes.tabs) copy.tabs = *changes.tabs;
  if (changes.activeTabId) copy.activeTabId = changes.activeTabId;
  if (changes.groups) copy.groups = *changes.groups;
  if (changes.contextSelectedTabIds) copy.contextSelectedTabIds = *changes.contextSelectedTabIds;
  if (changes.openerTabIds) copy.openerTabIds = *changes.openerTabIds;
  if (changes.clearActiveTab) copy.activeTabId.reset();
  return copy;
}

// --- shared between the manager and its running tasks ---

// A one-shot wait that many tasks can join; the tasks resume in the order they started waiting.
class RestoreGate {
 public:
  bool isOpen() const { return running_ == 0; }
  void close() { ++running_; }
  void open() {
    if (running_ > 0) --running_;
    if (running_ > 0) return;
    auto waiting = std::exchange(waiters_, {});
    for (auto handle : waiting) handle.resume();
  }
  // Resumes everybody (the manager is going away); they find no owner and stop.
  void release() {
    running_ = 0;
    open();
  }

  struct Awaiter {
    RestoreGate& gate;
    bool await_ready() const noexcept { return gate.isOpen(); }
    void await_suspend(std::coroutine_handle<> handle) { gate.waiters_.push_back(handle); }
    void await_resume() const noexcept {}
  };
  Awaiter wait() { return Awaiter{*this}; }

 private:
  int running_ = 0;
  std::vector<std::coroutine_handle<>> waiters_;
};

struct TabManager::Shared {
  TabManager* owner = nullptr;
  std::shared_ptr<storage::LocalStore> store;
  RestoreGate restore;
  // Ids of the tabs created while a restore was reading; they are kept after the restored ones.
  QSet<QString> createdDuringRestore;
  // The stored tabs could not be read: copy them aside before the first write replaces them.
  bool backupPending = false;
  foundation::async::WriteChain writes;
  // The tabs as of the newest persist: what a queued write stores when it starts.
  QList<BrowserTab> latest;
  // The write queued and not started yet, which every persist joins until it starts: a burst of
  // changes while a write runs costs one more write, not one each.
  std::optional<foundation::async::SharedTask<>> queued;
  quint64 queuedNumber = 0;
  quint64 lastStarted = 0;
  // Every write is numbered; one numbered below `current` is out of date and stores nothing.
  quint64 lastWrite = 0;
  quint64 current = 0;
  // A restore has answered, so a write can no longer replace stored tabs nobody has read.
  bool restored = false;
  // Tabs left out of every write (keepOutOfStore).
  QSet<QString> unstored;
};

TabManager::TabManager(std::shared_ptr<storage::LocalStore> store, IdGenerator newId)
    : foundation::StateHolder<TabManagerState>(TabManagerState{}),
      store_(std::move(store)),
      newId_(newId ? std::move(newId) : IdGenerator(randomUuid)),
      shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
  shared_->store = store_;
}

TabManager::~TabManager() {
  shared_->owner = nullptr;
  shared_->restore.release();
}

BrowserTab TabManager::newTabValue(const NewTab& tab, const QString& id, const foundation::Time& now) const {
  BrowserTab value;
  value.tabId = id;
  value.url = tab.url;
  value.title = tab.title;
  value.isPrivate = tab.isPrivate;
  value.createdAt = now;
  value.lastVisitedAt = now;
  return value;
}

// The state work of the coroutines lives in plain functions: everything is published before the
// first wait, and nothing of it sits in a coroutine frame.
QString TabManager::insertTab(const NewTab& tab) {
  const QString id = newId_();
  const TabManagerState& current = state();
  const bool activate = tab.activate || current.tabs.isEmpty();

  BrowserTab created = newTabValue(tab, id, foundation::Time::now());
  created.isActive = activate;

  QHash<QString, QString> openers = current.openerTabIds;
  if (tab.openerTabId) {
    const qsizetype openerIndex = current.indexOf(*tab.openerTabId);
    if (openerIndex >= 0 && current.tabs[openerIndex].isPrivate == tab.isPrivate) {
      openers.insert(id, *tab.openerTabId);
    }
  }

  // One copy of the strip, with room for the new tab.
  QList<BrowserTab> tabs = current.tabs;
  tabs.reserve(tabs.size() + 1);
  if (activate) tabs = withActive(std::move(tabs), id);
  tabs.append(created);
  TabManagerStateChanges changes;
  changes.tabs = std::move(tabs);
  changes.openerTabIds = std::move(openers);
  if (activate) {
    changes.activeTabId = id;
    changes.contextSelectedTabIds = QStringList{id};
  }
  if (!shared_->restore.isOpen()) shared_->createdDuringRestore.insert(id);
  set(current.copyWith(changes));
  return id;
}

TabManager::Removal TabManager::removeTab(const QString& tabId) {
  const TabManagerState& current = state();
  const qsizetype index = current.indexOf(tabId);
  if (index < 0) return Removal::none;

  const bool wasActive = current.activeTabId == tabId;
  const auto opener = current.openerFor(tabId);
  QList<BrowserTab> remaining = current.tabs;
  remaining.removeAt(index);

  TabManagerStateChanges changes;
  if (remaining.isEmpty()) {
    changes.tabs = QList<BrowserTab>{};
    changes.contextSelectedTabIds = QStringList{};
    changes.openerTabIds = QHash<QString, QString>{};
    changes.clearActiveTab = true;
    set(current.copyWith(changes));
    return Removal::emptied;
  }

  QString nextActive;
  if (!wasActive) {
    nextActive = current.activeTabId.value_or(remaining.last().tabId);
  } else if (opener) {
    nextActive = *opener;
  } else {
    nextActive = remaining[std::min(index, remaining.size() - 1)].tabId;
  }
  QStringList selection = current.contextSelectedTabIds;
  selection.removeAll(tabId);
  changes.tabs = withActive(std::move(remaining), nextActive);
  changes.activeTabId = nextActive;
  changes.contextSelectedTabIds = std::move(selection);
  changes.openerTabIds = withoutTab(current.openerTabIds, tabId);
  set(current.copyWith(changes));
  return Removal::closed;
}

bool TabManager::applyRestored(const QList<BrowserTab>& stored) {
  const TabManagerState& current = state();
  QList<BrowserTab> kept;
  QSet<QString> keptIds;
  for (const auto& tab : current.tabs) {
    if (!shared_->createdDuringRestore.contains(tab.tabId)) continue;
    kept.append(tab);
    keptIds.insert(tab.tabId);
  }
  shared_->createdDuringRestore.clear();
  if (stored.isEmpty()) return kept.isEmpty();

  QString activeId = stored.first().tabId;
  for (const auto& tab : stored) {
    if (tab.isActive) {
      activeId = tab.tabId;
      break;
    }
  }
  // A tab the user opened while the store was read stays active: it is what they last asked for.
  if (current.activeTabId && keptIds.contains(*current.activeTabId)) activeId = *current.activeTabId;

  QHash<QString, QString> openers;
  for (auto it = current.openerTabIds.cbegin(); it != current.openerTabIds.cend(); ++it) {
    if (keptIds.contains(it.key()) && keptIds.contains(it.value())) openers.insert(it.key(), it.value());
  }
  QList<BrowserTab> tabs = stored;
  tabs.append(kept);
  TabManagerStateChanges changes;
  changes.tabs = withActive(std::move(tabs), activeId);
  changes.activeTabId = activeId;
  changes.contextSelectedTabIds = QStringList{activeId};
  changes.openerTabIds = std::move(openers);
  set(current.copyWith(changes));
  return false;
}

QCoro::Task<QString> TabManager::createTab(NewTab tab) {
  const QString id = insertTab(tab);
  co_await persist();
  co_return id;
}

QCoro::Task<void> TabManager::closeTab(QString tabId) {
  switch (removeTab(tabId)) {
    case Removal::none:
      co_return;
    case Removal::closed:
      co_await persist();
      co_return;
    case Removal::emptied:
      break;
  }
  // Both writes are queued before either waits, so the strip is never seen empty and the empty list
  // can never land after the fresh tab.
  auto emptied = persist();
  auto fresh = createTab(NewTab{});
  co_await std::move(emptied);
  co_await std::move(fresh);
}

void TabManager::switchTab(const QString& tabId) {
  const TabManagerState& current = state();
  if (current.indexOf(tabId) < 0) return;
  set(current.copyWith({.tabs = withActive(current.tabs, tabId), .activeTabId = tabId}));
}

void TabManager::updateTab(const QString& tabId, const TabUpdate& update) {
  const TabManagerState& current = state();
  const qsizetype index = current.indexOf(tabId);
  if (index < 0) return;
  QList<BrowserTab> tabs = current.tabs;
  tabs[index] = tabs[index].copyWith({.url = update.url,
                                      .title = update.title,
                                      .isLoading = update.isLoading,
                                      .lastVisitedAt = foundation::Time::now(),
                                      .canGoBack = update.canGoBack,
                                      .canGoForward = update.canGoForward});
  set(current.copyWith({.tabs = std::move(tabs)}));
}

void TabManager::reorder(qsizetype oldIndex, qsizetype newIndex) {
  const TabManagerState& current = state();
  const qsizetype count = current.tabs.size();
  if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) {
    throw std::out_of_range("Tab index out of range.");
  }
  // Moved in place: the strip is copied once, never grown again.
  QList<BrowserTab> tabs = current.tabs;
  tabs.move(oldIndex, oldIndex < newIndex ? newIndex - 1 : newIndex);
  set(current.copyWith({.tabs = std::move(tabs)}));
  persistInBackground();
}

void TabManager::createGroup(const QString& name) {
  const TabManagerState& current = state();
  QList<TabGroup> groups = current.groups;
  groups.append(TabGroup{newId_(), name});
  set(current.copyWith({.groups = std::move(groups)}));
}

void TabManager::assignTabToGroup(const QString& tabId, const QString& groupId) {
  const TabManagerState& current = state();
  QList<BrowserTab> tabs = current.tabs;
  const qsizetype index = current.indexOf(tabId);
  if (index >= 0) tabs[index] = tabs[index].copyWith({.groupId = groupId});
  set(current.copyWith({.tabs = std::move(tabs)}));
  persistInBackground();
}

void TabManager::toggleContextTab(const QString& tabId, bool selected) {
  const TabManagerState& current = state();
  QStringList selection = current.contextSelectedTabIds;
  if (selected) {
    if (!selection.contains(tabId)) selection.append(tabId);
  } else {
    selection.removeAll(tabId);
  }
  set(current.copyWith({.contextSelectedTabIds = std::move(selection)}));
}

void TabManager::selectAllContextTabs() {
  const TabManagerState& current = state();
  QStringList selection;
  selection.reserve(current.tabs.size());
  for (const auto& tab : current.tabs) selection.append(tab.tabId);
  set(current.copyWith({.contextSelectedTabIds = std::move(selection)}));
}

void TabManager::clearAllContextTabs() { set(state().copyWith({.contextSelectedTabIds = QStringList{}})); }

QCoro::Task<void> TabManager::restoreSession() {
  const auto shared = shared_;
  const auto store = store_;
  shared->restore.close();
  QList<BrowserTab> stored;
  try {
    stored = co_await store->loadTabs();
  } catch (...) {
    // Whatever is stored stays untouched until a write has copied it aside.
    shared->backupPending = true;
    shared->restored = true;
    shared->createdDuringRestore.clear();
    shared->restore.open();
    throw;
  }
  TabManager* self = shared->owner;
  if (!self) co_return;
  const bool needsTab = self->applyRestored(stored);
  // Writes that waited for the restore go now, with the restored tabs in their list.
  shared->restored = true;
  shared->restore.open();
  // The fresh tab of an empty list is shown at once; its write, synced to disk, goes on meanwhile.
  if (needsTab) {
    self->insertTab(NewTab{});
    self->persistInBackground();
  }
}

QCoro::Task<void> TabManager::persist() {
  const auto shared = shared_;
  if (!shared->restore.isOpen()) {
    // The list is taken when the restore has answered, so it holds the restored tabs too.
    co_await shared->restore.wait();
    if (!shared->owner) co_return;
  }
  shared->latest = shared->owner->state().tabs;
  co_await queueSave(shared);
}

void TabManager::persistInBackground() {
  // Started without waiting; a failure has nobody to tell and is only logged.
  foundation::spawn(persist(), QStringLiteral("Storing the tabs"));
}

void TabManager::persistNow() {
  const auto shared = shared_;
  if (!shared->restored || !shared->restore.isOpen()) return;
  const quint64 number = ++shared->lastWrite;
  shared->current = number;
  // The queued write is now out of date and stores nothing: later changes must not join it.
  shared->queued.reset();
  foundation::spawn(save(shared, state().tabs, number), QStringLiteral("Storing the tabs at the end"));
}

void TabManager::keepOutOfStore(const QString& tabId, bool out) {
  if (shared_->unstored.contains(tabId) == out) return;
  if (out) {
    shared_->unstored.insert(tabId);
  } else {
    shared_->unstored.remove(tabId);
  }
  persistInBackground();
}

void TabManager::setHoldsDownloads(const QString& tabId, bool holds) {
  const TabManagerState& current = state();
  const qsizetype index = current.indexOf(tabId);
  if (index < 0 || current.tabs.at(index).holdsDownloads == holds) return;
  QList<BrowserTab> tabs = current.tabs;
  tabs[index] = tabs[index].copyWith({.holdsDownloads = holds});
  set(current.copyWith({.tabs = std::move(tabs)}));
  persistInBackground();
}

QCoro::Task<void> TabManager::queueSave(std::shared_ptr<Shared> shared) {
  // A write that has started took its tabs already; the change needs a write of its own.
  if (!shared->queued || shared->queuedNumber <= shared->lastStarted) {
    const quint64 number = ++shared->lastWrite;
    shared->queuedNumber = number;
    shared->queued.emplace(shared->writes.enqueue([shared, number] { return saveLatest(shared, number); }));
  }
  const foundation::async::SharedTask<> write = *shared->queued;
  co_await write.wait();
}

QCoro::Task<void> TabManager::saveLatest(std::shared_ptr<Shared> shared, quint64 number) {
  shared->lastStarted = number;
  co_await save(shared, shared->latest, number);
}

QCoro::Task<void> TabManager::save(std::shared_ptr<Shared> shared, QList<BrowserTab> tabs, quint64 number) {
  if (number < shared->current) co_return;
  if (shared->backupPending) {
    // Raises when the copy fails: the damaged value then stays as it is, unwritten.
    const QString key = QString::fromLatin1(storage::LocalStore::kTabsKey);
    co_await shared->store->backupRawValue(key);
    shared->backupPending = false;
    if (number < shared->current) co_return;
  }
  tabs.removeIf(
      [&unstored = shared->unstored](const BrowserTab& tab) { return unstored.contains(tab.tabId); });
  co_await shared->store->saveTabs(tabs);
}

const foundation::Provider<TabManagerPtr> tabManagerProvider(QStringLiteral("tabManagerProvider"),
                                                             [](foundation::Ref& ref) {
                                                               return std::make_shared<TabManager>(
                                                                   ref.read(app::localStoreProvider));
                                                             });

}  // namespace varnel::browser
