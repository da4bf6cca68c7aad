#pragma once

#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel/storage/local_store.h"
#include "varnel_core/browser_tab.h"
#include "varnel_core/tab_group.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace varnel::browser {

struct TabManagerStateChanges {
  std::optional<QList<BrowserTab>> tabs = std::nullopt;
  std::optional<QString> activeTabId = std::nullopt;
  std::optional<QList<TabGroup>> groups = std::nullopt;
  std::optional<QStringList> contextSelectedTabIds = std::nullopt;
  std::optional<QHash<QString, QString>> openerTabIds = std::nullopt;
  // Wins over activeTabId.
  bool clearActiveTab = false;
};

// The tab strip: tabs in strip order, the active tab, the groups (memory only), the tabs the
// assistant may read (in the order they were selected) and the opener of each tab opened from another.
struct TabManagerState {
  QList<BrowserTab> tabs;
  std::optional<QString> activeTabId = std::nullopt;
  QList<TabGroup> groups;
  QStringList contextSelectedTabIds;
  QHash<QString, QString> openerTabIds;

  std::optional<BrowserTab> activeTab() const;
  // Only while both tabs are still open and of the same privacy.
  std::optional<QString> openerFor(const QString& tabId) const;
  // Back goes through the tab's own history first, then to the tab that opened it; never from home.
  bool canGoBack() const;
  qsizetype indexOf(const QString& tabId) const;

  TabManagerState copyWith(const TabManagerStateChanges& changes) const;
};

struct NewTab {
  QString url = QString();
  QString title = QStringLiteral("New Tab");
  bool isPrivate = false;
  bool activate = true;
  std::optional<QString> openerTabId = std::nullopt;
};

struct TabUpdate {
  std::optional<QString> url = std::nullopt;
  std::optional<QString> title = std::nullopt;
  std::optional<bool> isLoading = std::nullopt;
  std::optional<bool> canGoBack = std::nullopt;
  std::optional<bool> canGoForward = std::nullopt;
};

// The single owner of the browser's tabs. Every operation builds a new state and publishes it before
// it waits for anything, so operations started back to back never lose each other's changes. The
// non-private tabs are stored through the local store, one write after another in call order; the
// changes made while a write runs share the one write queued behind it, which stores the newest tabs.
class TabManager : public foundation::StateHolder<TabManagerState> {
 public:
  using IdGenerator = std::function<QString()>;

  // Ids are random version 4 UUIDs unless a generator is given.
  explicit TabManager(std::shared_ptr<storage::LocalStore> store, IdGenerator newId = {});
  ~TabManager() override;

  // Completes with the new tab's id once the tabs are stored; a failed write fails it after the tab
  // was already published.
  QCoro::Task<QString> createTab(NewTab tab = {});
  // An unknown id does nothing. Closing the last tab leaves a fresh empty tab behind.
  QCoro::Task<void> closeTab(QString tabId);
  void switchTab(const QString& tabId);
  // Also moves the tab's lastVisitedAt to now. Nothing is stored: the browser stores when a load ends.
  void updateTab(const QString& tabId, const TabUpdate& update);
  // `newIndex` counts positions before the removal, as a drag-and-drop list reports them. Raises
  // std::out_of_range (state unchanged) for an index outside the strip.
  void reorder(qsizetype oldIndex, qsizetype newIndex);
  // The new group is the last of `groups`.
  void createGroup(const QString& name);
  void assignTabToGroup(const QString& tabId, const QString& groupId);
  void toggleContextTab(const QString& tabId, bool selected);
  void selectAllContextTabs();
  void clearAllContextTabs();

  // Brings back the stored tabs. Tabs created while the store is being read are kept after the
  // restored ones; a damaged stored value fails the restore and is backed up before the next write.
  // With nothing stored it opens one new tab, which is written without being waited for.
  QCoro::Task<void> restoreSession();
  // Stores the non-private tabs. While a restore is reading, it waits so the stored tabs are not
  // replaced before they were read.
  QCoro::Task<void> persist();
  // Stores the non-private tabs without waiting behind the writes queued before, which are dropped as
  // out of date: for when the program is ending and the event loop may not turn again. With the store
  // at hand, the list reaches it before this returns. Does nothing until a restore has answered, so
  // stored tabs nobody has read are never replaced.
  void persistNow();
  // While on, the stored tabs leave the tab out: its address names a file waiting for the user's answer,
  // which a restored tab would download again unasked. Stores the tabs.
  void keepOutOfStore(const QString& tabId, bool out);
  // Marks whether the tab holds its downloads for the user's answer (BrowserTab::holdsDownloads). Stores
  // the tabs on a change.
  void setHoldsDownloads(const QString& tabId, bool holds);

 private:
  struct Shared;
  enum class Removal { none, closed, emptied };

  QString insertTab(const NewTab& tab);
  Removal removeTab(const QString& tabId);
  // Puts the stored tabs in place, keeping those created meanwhile; true when a first tab is needed.
  bool applyRestored(const QList<BrowserTab>& stored);
  BrowserTab newTabValue(const NewTab& tab, const QString& id, const foundation::Time& now) const;
  void persistInBackground();
  static QCoro::Task<void> queueSave(std::shared_ptr<Shared> shared);
  static QCoro::Task<void> saveLatest(std::shared_ptr<Shared> shared, quint64 number);
  static QCoro::Task<void> save(std::shared_ptr<Shared> shared, QList<BrowserTab> tabs, quint64 number);

  std::shared_ptr<storage::LocalStore> store_;
  IdGenerator newId_;
  std::shared_ptr<Shared> shared_;
};

using TabManagerPtr = std::shared_ptr<TabManager>;

// The app's one tab manager, over the store of localStoreProvider.
extern const foundation::Provider<TabManagerPtr> tabManagerProvider;

}  // namespace varnel::browser
