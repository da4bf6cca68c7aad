/*
 * Decides which web origins may open popups, from a saved list kept in the preference store and
 * lists per tab that live only in memory. Construction starts reading the store, and each queued
 * change first waits for that read. Changes to the saved list write the store first and touch
 * memory only once the write succeeded, then notify listeners. Queries answer at once from memory,
 * so before ready() completes they may not yet see the saved origins.
 */
#include "varnel/security/popup_permissions.h"

#include "foundation/async/shared_task.h"
#include "foundation/async/write_chain.h"
#include "foundation/errors.h"
#include "foundation/state_holder.h"
#include "foundation/url.h"
#include "varnel/browser/navigation_policy.h"

#include <QHash>

#include <utility>

namespace varnel::security {

// Shared with the running changes, so a change that outlives the store's owner still finishes safely.
struct PopupPermissionsState {
  // When empty, load falls back to PreferenceStore::instance().
  foundation::PreferenceStore::Source source;
  // Null until load has opened the store, so code using it has to await loaded first.
  foundation::PreferenceStore* store = nullptr;
  QStringList saved;
  QHash<QString, QStringList> tabOrigins;
  bool disposed = false;
  std::optional<foundation::async::SharedTask<>> loading;
  // Changes run one at a time in call order, each on the saved list the one before it left.
  foundation::async::WriteChain changes;
  // A counter that only signals that something changed; listeners get no details and read the
  // lists again.
  foundation::StateHolder<quint64> revision{0};

  // A change can finish after dispose, and the flag keeps it from setting a revision that is
  // already disposed.
  void notify() {
    if (!disposed) revision.set(revision.state() + 1);
  }
};

namespace {

using SharedState = std::shared_ptr<PopupPermissionsState>;

QString storageKey() { return QString::fromLatin1(PopupPermissions::kStorageKey); }

// The state is taken by value, as in the other coroutines here, so the coroutine's own copy keeps
// it alive across each suspension.
QCoro::Task<> load(SharedState state) {
  QCoro::Task<foundation::PreferenceStore*> opening =
      state->source ? state->source() : foundation::PreferenceStore::instance();
  state->store = co_await std::move(opening);
  const QStringList entries = state->store->getStringList(storageKey()).value_or(QStringList());
  // Each stored entry goes through origin again, so entries that are not web addresses are dropped
  // and those with the same origin become one. The cleaned list reaches the store only with the
  // next saved change.
  for (const QString& entry : entries) {
    const std::optional<QString> origin = PopupPermissions::origin(entry);
    if (origin && !state->saved.contains(*origin)) state->saved.append(*origin);
  }
  state->notify();
}

// Every change starts after the stored list was read; a failed load fails it.
QCoro::Task<> loaded(SharedState state) { co_await state->loading->wait(); }

// The stored form: the saved origins in ascending text order.
QCoro::Task<bool> writeSorted(SharedState state, QStringList origins) {
  origins.sort();
  const QString key = storageKey();
  const bool written = co_await state->store->setStringList(key, origins);
  co_return written;
}

QCoro::Task<> addTabOrigin(SharedState state, QString tabId, QString origin) {
  co_await loaded(state);
  // Creates the list for a tab not seen before. The reference is taken after the await, since
  // another insertion into the hash meanwhile could invalidate it.
  QStringList& origins = state->tabOrigins[tabId];
  if (!origins.contains(origin)) origins.append(origin);
  state->notify();
}

QCoro::Task<> saveOrigin(SharedState state, QString origin) {
  co_await loaded(state);
  // Works on a copy, so a failed write throws with the saved list unchanged and listeners not
  // notified.
  QStringList next = state->saved;
  if (!next.contains(origin)) next.append(origin);
  const bool written = co_await writeSorted(state, next);
  if (!written) {
    throw foundation::StateError(QStringLiteral("Popup permission could not be saved."));
  }
  state->saved = next;
  state->notify();
}

QCoro::Task<> removeOrigin(SharedState state, QString origin) {
  co_await loaded(state);
  QStringList next = state->saved;
  next.removeAll(origin);
  const bool written = co_await writeSorted(state, next);
  if (!written) {
    throw foundation::StateError(QStringLiteral("Popup permission could not be revoked."));
  }
  state->saved = next;
  // Tab grants for the origin go as well, or originsFor would still return it for those tabs.
  for (QStringList& origins : state->tabOrigins) origins.removeAll(origin);
  state->notify();
}

// Removes the whole key rather than writing an empty list, and drops the grants of all tabs along
// with the saved ones.
QCoro::Task<> forgetAll(SharedState state) {
  co_await loaded(state);
  const QString key = storageKey();
  const bool removed = co_await state->store->remove(key);
  if (!removed) {
    throw foundation::StateError(QStringLiteral("Popup permissions could not be reset."));
  }
  state->saved.clear();
  state->tabOrigins.clear();
  state->notify();
}

}  // namespace

PopupPermissions::PopupPermissions(foundation::PreferenceStore::Source source)
    : state_(std::make_shared<PopupPermissionsState>()) {
  // Has to be set before load is called, because load reads it to choose the store.
  state_->source = std::move(source);
  state_->loading.emplace(load(state_));
}

PopupPermissions::~PopupPermissions() = default;

std::optional<QString> PopupPermissions::origin(const QString& url) {
  const std::optional<QUrl> parsed = browser::NavigationPolicy::webUri(url);
  return parsed ? foundation::urlOrigin(*parsed) : std::nullopt;
}

// A page address without a web origin is refused, whatever has been granted.
bool PopupPermissions::allows(const QString& tabId, const QString& pageUrl, bool isPrivate) const {
  const std::optional<QString> pageOrigin = origin(pageUrl);
  return pageOrigin && originsFor(tabId, isPrivate).contains(*pageOrigin);
}

// With "a" saved and "b" granted to the tab, an ordinary tab gets "a" and "b", a private one only
// "b". value() returns an empty list for an unknown tab without creating an entry.
QStringList PopupPermissions::originsFor(const QString& tabId, bool isPrivate) const {
  QStringList origins = isPrivate ? QStringList() : state_->saved;
  for (const QString& own : state_->tabOrigins.value(tabId)) {
    if (!origins.contains(own)) origins.append(own);
  }
  return origins;
}

// Changes are queued through named locals: g++ 12 may destroy a temporary of a co_await expression
// twice, which a lambda holding implicitly shared strings does not survive.
QCoro::Task<> PopupPermissions::allow(QString tabId, QString pageUrl, bool isPrivate, bool remember) {
  const std::optional<QString> pageOrigin = origin(pageUrl);
  if (!pageOrigin) {
    // Nothing is changed for such an address, but the caller still waits for the load and sees its
    // failure.
    co_await ready();
    co_return;
  }
  // The change captures the state and not this, so it can run after the object is gone.
  const SharedState state = state_;
  const QString found = *pageOrigin;
  // A private tab never writes an always-entry.
  const bool tabOnly = !remember || isPrivate;
  auto change = [state, tabId, found, tabOnly] {
    return tabOnly ? addTabOrigin(state, tabId, found) : saveOrigin(state, found);
  };
  QCoro::Task<> done = state->changes.enqueue(std::move(change));
  co_await std::move(done);
}

// The text is compared as given, so it must have the form that origin() returns and saved() lists.
QCoro::Task<> PopupPermissions::revoke(QString origin) {
  const SharedState state = state_;
  auto change = [state, origin] { return removeOrigin(state, origin); };
  QCoro::Task<> done = state->changes.enqueue(std::move(change));
  co_await std::move(done);
}

QCoro::Task<> PopupPermissions::clear() {
  const SharedState state = state_;
  auto change = [state] { return forgetAll(state); };
  QCoro::Task<> done = state->changes.enqueue(std::move(change));
  co_await std::move(done);
}

// Only this tab's grants are dropped; saved origins stay.
void PopupPermissions::closeTab(const QString& tabId) { state_->tabOrigins.remove(tabId); }

QStringList PopupPermissions::saved() const { return state_->saved; }

QCoro::Task<> PopupPermissions::ready() const { return loaded(state_); }

foundation::Subscription PopupPermissions::listen(std::function<void()> listener) {
  return state_->revision.listen([listener = std::move(listener)](const quint64&) { listener(); });
}

void PopupPermissions::dispose() {
  // Set before the revision is disposed, so that notify does nothing from here on.
  state_->disposed = true;
  state_->revision.dispose();
}

const foundation::Provider<std::shared_ptr<PopupPermissions>> popupPermissionsProvider(
    QStringLiteral("popupPermissionsProvider"), [](foundation::Ref& ref) {
      auto permissions = std::make_shared<PopupPermissions>();
      // The callback holds its own shared pointer, so the object still exists when dispose is
      // called on it.
      ref.onDispose([permissions] { permissions->dispose(); });
      return permissions;
    });

}  // namespace varnel::security
