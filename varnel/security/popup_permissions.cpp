#include "varnel/security/popup_permissions.h"

#include "foundation/errors.h"
#include "foundation/state_holder.h"
#include "foundation/url.h"
#include "varnel/browser/navigation_policy.h"

#include <QHash>

#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

namespace varnel::security {
namespace {

// One place in the line of changes. The change after it waits until it is finished.
class Turn {
 public:
  // What a coroutine awaits. It holds the turn by pointer, so the awaiter may be copied freely.
  struct Awaiter {
    std::shared_ptr<Turn> turn;
    bool await_ready() const noexcept { return turn->finished_; }
    void await_suspend(std::coroutine_handle<> waiter) { turn->waiters_.push_back(waiter); }
    void await_resume() const noexcept {}
  };

  void finish() {
    finished_ = true;
    for (std::coroutine_handle<> waiter : std::exchange(waiters_, {})) waiter.resume();
  }

 private:
  bool finished_ = false;
  std::vector<std::coroutine_handle<>> waiters_;
};

QString storageKey() { return QString::fromLatin1(PopupPermissions::kStorageKey); }

}  // namespace

// Shared with the running changes, so a change that outlives the store's owner still finishes safely.
struct PopupPermissionsState {
  foundation::PreferenceStore::Source source;
  foundation::PreferenceStore* store = nullptr;
  QStringList saved;
  QHash<QString, QStringList> tabOrigins;
  bool disposed = false;
  std::exception_ptr loadError;
  std::shared_ptr<Turn> loaded = std::make_shared<Turn>();
  // The last change asked for; the load is the first.
  std::shared_ptr<Turn> last = loaded;
  foundation::StateHolder<quint64> changes{0};

  void notify() {
    if (!disposed) changes.set(changes.state() + 1);
  }
};

namespace {

using State = std::shared_ptr<PopupPermissionsState>;
using Change = std::function<QCoro::Task<>(const State&)>;

QCoro::Task<> load(State state) {
  try {
    QCoro::Task<foundation::PreferenceStore*> opening =
        state->source ? state->source() : foundation::PreferenceStore::instance();
    state->store = co_await std::move(opening);
    const QStringList entries = state->store->getStringList(storageKey()).value_or(QStringList());
    for (const QString& entry : entries) {
      const std::optional<QString> origin = PopupPermissions::origin(entry);
      if (origin && !state->saved.contains(*origin)) state->saved.append(*origin);
    }
    state->notify();
  } catch (...) {
    state->loadError = std::current_exception();
  }
  state->loaded->finish();
}

// Runs `change` after the load and after every change asked for before it. A failed load fails it.
QCoro::Task<> inTurn(State state, Change change) {
  const std::shared_ptr<Turn> previous = std::exchange(state->last, std::make_shared<Turn>());
  const std::shared_ptr<Turn> mine = state->last;
  Turn::Awaiter previousDone{previous};
  co_await previousDone;
  std::exception_ptr error = state->loadError;
  if (!error) {
    try {
      co_await change(state);
    } catch (...) {
      error = std::current_exception();
    }
  }
  mine->finish();
  if (error) std::rethrow_exception(error);
}

// The stored form: the saved origins in ascending text order.
QCoro::Task<bool> writeSorted(State state, QStringList origins) {
  origins.sort();
  const QString key = storageKey();
  const bool written = co_await state->store->setStringList(key, origins);
  co_return written;
}

QCoro::Task<> addTabOrigin(State state, QString tabId, QString origin) {
  QStringList& origins = state->tabOrigins[tabId];
  if (!origins.contains(origin)) origins.append(origin);
  state->notify();
  co_return;
}

QCoro::Task<> saveOrigin(State state, QString origin) {
  QStringList next = state->saved;
  if (!next.contains(origin)) next.append(origin);
  const bool written = co_await writeSorted(state, next);
  if (!written) {
    throw foundation::StateError(QStringLiteral("Popup permission could not be saved."));
  }
  state->saved = next;
  state->notify();
}

QCoro::Task<> removeOrigin(State state, QString origin) {
  QStringList next = state->saved;
  next.removeAll(origin);
  const bool written = co_await writeSorted(state, next);
  if (!written) {
    throw foundation::StateError(QStringLiteral("Popup permission could not be revoked."));
  }
  state->saved = next;
  for (QStringList& origins : state->tabOrigins) origins.removeAll(origin);
  state->notify();
}

QCoro::Task<> removeAll(State state) {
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
  state_->source = std::move(source);
  load(state_);
}

PopupPermissions::~PopupPermissions() = default;

std::optional<QString> PopupPermissions::origin(const QString& url) {
  const std::optional<QUrl> parsed = browser::NavigationPolicy::webUri(url);
  return parsed ? foundation::urlOrigin(*parsed) : std::nullopt;
}

bool PopupPermissions::allows(const QString& tabId, const QString& pageUrl, bool isPrivate) const {
  const std::optional<QString> pageOrigin = origin(pageUrl);
  return pageOrigin && originsFor(tabId, isPrivate).contains(*pageOrigin);
}

QStringList PopupPermissions::originsFor(const QString& tabId, bool isPrivate) const {
  QStringList origins = isPrivate ? QStringList() : state_->saved;
  for (const QString& own : state_->tabOrigins.value(tabId)) {
    if (!origins.contains(own)) origins.append(own);
  }
  return origins;
}

QCoro::Task<> PopupPermissions::allow(QString tabId, QString pageUrl, bool isPrivate, bool remember) {
  const std::optional<QString> pageOrigin = origin(pageUrl);
  if (!pageOrigin) {
    co_await ready();
    co_return;
  }
  // A private tab never writes an always-entry.
  if (!remember || isPrivate) {
    Change change = [tabId, origin = *pageOrigin](const State& state) {
      return addTabOrigin(state, tabId, origin);
    };
    co_await inTurn(state_, std::move(change));
  } else {
    Change change = [origin = *pageOrigin](const State& state) { return saveOrigin(state, origin); };
    co_await inTurn(state_, std::move(change));
  }
}

QCoro::Task<> PopupPermissions::revoke(QString origin) {
  Change change = [origin](const State& state) { return removeOrigin(state, origin); };
  co_await inTurn(state_, std::move(change));
}

QCoro::Task<> PopupPermissions::clear() {
  Change change = [](const State& state) { return removeAll(state); };
  co_await inTurn(state_, std::move(change));
}

void PopupPermissions::closeTab(const QString& tabId) { state_->tabOrigins.remove(tabId); }

QStringList PopupPermissions::saved() const { return state_->saved; }

QCoro::Task<> PopupPermissions::ready() const {
  const State state = state_;
  Turn::Awaiter loaded{state->loaded};
  co_await loaded;
  if (state->loadError) std::rethrow_exception(state->loadError);
}

foundation::Subscription PopupPermissions::listen(std::function<void()> listener) {
  return state_->changes.listen([listener = std::move(listener)](const quint64&) { listener(); });
}

void PopupPermissions::dispose() {
  state_->disposed = true;
  state_->changes.dispose();
}

const foundation::Provider<std::shared_ptr<PopupPermissions>> popupPermissionsProvider(
    QStringLiteral("popupPermissionsProvider"), [](foundation::Ref& ref) {
      auto permissions = std::make_shared<PopupPermissions>();
      ref.onDispose([permissions] { permissions->dispose(); });
      return permissions;
    });

}  // namespace varnel::security
