/*
 * Checks how a ProviderContainer builds values on first read, shares them, and disposes and
 * rebuilds them along their dependencies. The providers are constant descriptions; the values they
 * create live in a container, so the providers at file level serve several tests. Synchronous
 * providers note creation and disposal in a shared journal, which the fixture empties before each
 * test and which shows the order of events. Asynchronous ones wait at a Gate, so a test can look
 * at the loading state and then choose the moment the result arrives.
 */
#include "foundation/provider_container.h"
#include "foundation/state_holder.h"

#include "run_task.h"

#include <gtest/gtest.h>
#include <QCoroTimer>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

using foundation::AsyncValue;
using foundation::FutureProvider;
using foundation::Provider;
using foundation::ProviderContainer;
using foundation::ProviderFamily;
using foundation::Ref;
using foundation::StateHolder;

// Records what the providers below do, in order.
std::vector<QString>& journal() {
  // Static, so callbacks can add to it without capturing anything, also while a container is being
  // torn down.
  static std::vector<QString> entries;
  return entries;
}

struct Counter : StateHolder<int> {
  explicit Counter(QString name) : StateHolder<int>(0), name(std::move(name)) {
    // Needs this->name: the plain name would be the constructor parameter, which has already been
    // moved from.
    journal().push_back(QStringLiteral("create ") + this->name);
  }
  QString name;
};

const Provider<std::shared_ptr<Counter>> storeProvider(QStringLiteral("store"), [](Ref& ref) {
  auto counter = std::make_shared<Counter>(QStringLiteral("store"));
  // Disposal is noted by this callback and not by a destructor, because tests hold shared pointers
  // that keep the object alive after its container has let go of it.
  ref.onDispose([] { journal().push_back(QStringLiteral("dispose store")); });
  return counter;
});

const Provider<std::shared_ptr<Counter>> tabsProvider(QStringLiteral("tabs"), [](Ref& ref) {
  // watch makes tabs depend on the store, so invalidating the store takes tabs with it. Called
  // before the Counter is made, it also puts "create store" ahead of "create tabs" in the journal.
  ref.watch(storeProvider);
  auto counter = std::make_shared<Counter>(QStringLiteral("tabs"));
  ref.onDispose([] { journal().push_back(QStringLiteral("dispose tabs")); });
  return counter;
});

const Provider<QString> labelProvider(QStringLiteral("label"), [](Ref& ref) {
  // read takes the value once and sets up no dependency, so the label keeps its text when tabs
  // changes or goes.
  return QStringLiteral("tabs #%1").arg(ref.read(tabsProvider)->state());
});

const ProviderFamily<std::shared_ptr<Counter>, QString> tabStateProvider(
    QStringLiteral("tabState"), [](Ref& ref, const QString& tabId) {
      // The id is captured by value because the callback runs long after the reference passed to
      // the create function has ended.
      ref.onDispose([tabId] { journal().push_back(QStringLiteral("dispose ") + tabId); });
      return std::make_shared<Counter>(tabId);
    });

class ProviderContainerTest : public testing::Test {
 protected:
  void SetUp() override { journal().clear(); }
};

TEST_F(ProviderContainerTest, CreatesLazilyOnceAndSharesTheInstance) {
  ProviderContainer container;
  EXPECT_TRUE(journal().empty());
  // Asking whether an instance exists must not create one.
  EXPECT_FALSE(container.exists(tabsProvider));
  const auto first = container.read(tabsProvider);
  const auto second = container.read(tabsProvider);
  EXPECT_EQ(first, second);
  EXPECT_EQ(journal(), (std::vector<QString>{QStringLiteral("create store"), QStringLiteral("create tabs")}));
  // Set before the label is first read, and the label is built from the state at that moment,
  // hence "tabs #3".
  first->set(3);
  EXPECT_EQ(container.read(labelProvider), QStringLiteral("tabs #3"));
}

TEST_F(ProviderContainerTest, TwoContainersAreIndependent) {
  ProviderContainer app;
  ProviderContainer onboarding;
  app.read(storeProvider)->set(5);
  // A new Counter starts at 0, so a 5 here would mean that the value is tied to the shared
  // provider and not to its container.
  EXPECT_EQ(onboarding.read(storeProvider)->state(), 0);
  EXPECT_NE(app.read(storeProvider), onboarding.read(storeProvider));
}

TEST_F(ProviderContainerTest, FamiliesKeepOneInstancePerKey) {
  ProviderContainer container;
  const auto a = container.read(tabStateProvider(QStringLiteral("tab-a")));
  const auto b = container.read(tabStateProvider(QStringLiteral("tab-b")));
  EXPECT_NE(a, b);
  // Asking the family again with an equal key must lead to the instance already there.
  EXPECT_EQ(container.read(tabStateProvider(QStringLiteral("tab-a"))), a);
  container.dispose(tabStateProvider(QStringLiteral("tab-a")));
  EXPECT_EQ(journal().back(), QStringLiteral("dispose tab-a"));
  EXPECT_FALSE(container.exists(tabStateProvider(QStringLiteral("tab-a"))));
  EXPECT_TRUE(container.exists(tabStateProvider(QStringLiteral("tab-b"))));
  // The old instance is still held by the test, so a new one cannot get its address and the
  // comparison proves a rebuild.
  EXPECT_NE(container.read(tabStateProvider(QStringLiteral("tab-a"))), a);
}

TEST_F(ProviderContainerTest, InvalidationDisposesAndRebuildsWatchersButNotReaders) {
  ProviderContainer container;
  const auto store = container.read(storeProvider);
  const auto tabs = container.read(tabsProvider);
  container.read(labelProvider);
  // Drops the creation entries, so that only what the invalidation does is compared.
  journal().clear();
  container.invalidate(storeProvider);
  // tabs watches the store, so it goes too; label only read tabs once and stays.
  EXPECT_EQ(journal(),
            (std::vector<QString>{QStringLiteral("dispose store"), QStringLiteral("dispose tabs")}));
  EXPECT_TRUE(container.exists(labelProvider));
  EXPECT_FALSE(container.exists(tabsProvider));
  EXPECT_NE(container.read(tabsProvider), tabs);
  EXPECT_NE(container.read(storeProvider), store);
}

TEST_F(ProviderContainerTest, ListenersSeeEachRebuild) {
  ProviderContainer container;
  std::vector<std::shared_ptr<Counter>> seen;
  auto subscription =
      container.listen(tabsProvider, [&](const std::shared_ptr<Counter>& c) { seen.push_back(c); });
  const auto before = container.read(tabsProvider);
  // Invalidating the store reaches the listener of tabs through the watch. Because someone
  // listens, tabs is rebuilt without waiting for a read, which the exists check confirms.
  container.invalidate(storeProvider);
  // One entry, from the rebuild: the listener was not called with the value that was there when it
  // subscribed.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0], before);
  EXPECT_TRUE(container.exists(tabsProvider));
  subscription.cancel();
  container.invalidate(storeProvider);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ProviderContainerTest, TeardownDisposesNewestFirstAndRefusesLaterReads) {
  {
    ProviderContainer container;
    // Reading tabs creates the store first and then tabs, and t1 follows. Teardown goes the other
    // way, so a value is disposed before the one it watches.
    container.read(tabsProvider);
    container.read(tabStateProvider(QStringLiteral("t1")));
    journal().clear();
  }
  EXPECT_EQ(journal(), (std::vector<QString>{QStringLiteral("dispose t1"), QStringLiteral("dispose tabs"),
                                             QStringLiteral("dispose store")}));
  ProviderContainer container;
  container.dispose();
  // Reading after disposal raises an error and does not quietly build a value that nothing would
  // dispose.
  EXPECT_THROW(container.read(storeProvider), foundation::StateError);
}

TEST_F(ProviderContainerTest, OverridesReplaceOneProviderInOneContainer) {
  ProviderContainer container;
  container.overrideWith(storeProvider, [](Ref&) {
    auto fake = std::make_shared<Counter>(QStringLiteral("fake"));
    fake->set(42);
    return fake;
  });
  EXPECT_EQ(container.read(storeProvider)->name, QStringLiteral("fake"));
  // The temporary container has no override and builds the real store, so the replacement belongs
  // to one container and leaves the shared provider as it was.
  EXPECT_EQ(ProviderContainer().read(storeProvider)->name, QStringLiteral("store"));
}

// The create function reads its own provider. It may name the variable inside its own initialiser
// because it runs only when a container reads it.
const Provider<int> selfProvider(QStringLiteral("self"),
                                 [](Ref& ref) -> int { return ref.read(selfProvider) + 1; });

TEST_F(ProviderContainerTest, ACycleIsAnErrorNotAHang) {
  ProviderContainer container;
  // The inner read finds the same provider still being built and raises, where recursion would
  // otherwise have no end.
  EXPECT_THROW(container.read(selfProvider), foundation::StateError);
}

TEST_F(ProviderContainerTest, AFailingCreateLeavesNothingBehind) {
  int attempts = 0;
  const Provider<int> flaky(QStringLiteral("flaky"), [&](Ref& ref) -> int {
    // Registered before the throw, so the container has a clean-up to run for a value that never
    // came to be.
    ref.onDispose([] { journal().push_back(QStringLiteral("dispose flaky")); });
    if (++attempts == 1) {
      throw foundation::StateError(QStringLiteral("Not yet."));
    }
    return attempts;
  });
  ProviderContainer container;
  EXPECT_THROW(container.read(flaky), foundation::StateError);
  EXPECT_EQ(journal(), std::vector<QString>{QStringLiteral("dispose flaky")});
  // The failure is not remembered: the second read runs the create function again, attempts
  // becomes 2 and that is the value.
  EXPECT_EQ(container.read(flaky), 2);
}

// Lets awaiting tasks go on when the test says so. (An idle QTimer would not make anyone wait.)
struct Gate {
  QTimer timer;
  Gate() { timer.setSingleShot(true); }
  QCoro::Task<> wait() {
    if (!timer.isActive()) {
      // An hour stands for never within a test. Several waiters share the one running timer, and a
      // single open() releases them together.
      timer.start(std::chrono::hours(1));
    }
    co_await qCoro(timer).waitForTimeout();
  }
  void open() {
    // Restarting with 0 replaces the hour and makes the timer fire in the next event pass. The
    // second pass handles events posted while the first one ran.
    timer.start(0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
};

TEST_F(ProviderContainerTest, FutureProvidersLoadThenKeepTheLastValueWhileRefreshing) {
  Gate gate;
  int runs = 0;
  bool fail = false;
  const FutureProvider<QString> news(QStringLiteral("news"), [&](Ref&) -> QCoro::Task<QString> {
    // Taken before the wait, so the number belongs to the run that started and not to whichever is
    // newest when the gate opens.
    const int run = ++runs;
    co_await gate.wait();
    if (fail) {
      throw foundation::StateError(QStringLiteral("Couldn’t load the news."));
    }
    co_return QStringLiteral("feed %1").arg(run);
  });
  ProviderContainer container;
  std::vector<AsyncValue<QString>> seen;
  auto subscription = container.listen(news, [&](const AsyncValue<QString>& v) { seen.push_back(v); });

  EXPECT_TRUE(container.read(news).isLoading());
  EXPECT_FALSE(container.read(news).hasValue());
  gate.open();
  ASSERT_EQ(container.read(news).value(), QStringLiteral("feed 1"));
  EXPECT_FALSE(container.read(news).isLoading());

  container.invalidate(news);
  // The old value stays readable while the new run waits, so a view can go on showing it.
  EXPECT_TRUE(container.read(news).isRefreshing());
  EXPECT_EQ(container.read(news).value(), QStringLiteral("feed 1"));
  // Takes effect although the run has already started, because the flag is looked at only after
  // the gate.
  fail = true;
  gate.open();
  const AsyncValue<QString> failed = container.read(news);
  EXPECT_TRUE(failed.hasError());
  EXPECT_EQ(failed.errorMessage(), QStringLiteral("Couldn’t load the news."));
  // A failed refresh adds the error but does not erase the last good value.
  EXPECT_EQ(failed.value(), QStringLiteral("feed 1"));

  // Three calls: the first value, the start of the refresh and its failure. The initial loading
  // state is not reported.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].value(), QStringLiteral("feed 1"));
  EXPECT_TRUE(seen[1].isRefreshing());
  EXPECT_TRUE(seen[2].hasError());
}

TEST_F(ProviderContainerTest, AResultOfAnInvalidatedRunIsDropped) {
  Gate gate;
  int runs = 0;
  const FutureProvider<int> slow(QStringLiteral("slow"), [&](Ref&) -> QCoro::Task<int> {
    const int run = ++runs;
    co_await gate.wait();
    co_return run;
  });
  ProviderContainer container;
  container.read(slow);
  // The first run is already waiting at the gate and cannot be recalled, so opening it finishes
  // both runs. The first one's 1 must not overwrite the 2 of the second.
  container.invalidate(slow);
  container.read(slow);
  gate.open();
  EXPECT_EQ(container.read(slow).value(), 2);
  EXPECT_EQ(test::runTask(container.future(slow)), 2);
}

TEST_F(ProviderContainerTest, WatchersOfAFutureRebuildWhenItsValueArrives) {
  Gate gate;
  const FutureProvider<QString> origin(QStringLiteral("origin"), [&](Ref&) -> QCoro::Task<QString> {
    co_await gate.wait();
    co_return QStringLiteral("http://127.0.0.1:8787");
  });
  int builds = 0;
  const Provider<QString> client(QStringLiteral("client"), [&](Ref& ref) {
    ++builds;
    // While the origin is loading its value is empty, so the client is built with "none" and then
    // a second time once the address is there.
    return ref.watch(origin).value().value_or(QStringLiteral("none"));
  });
  ProviderContainer container;
  EXPECT_EQ(container.read(client), QStringLiteral("none"));
  gate.open();
  EXPECT_EQ(container.read(client), QStringLiteral("http://127.0.0.1:8787"));
  EXPECT_EQ(builds, 2);
}

TEST_F(ProviderContainerTest, AwaitingAFutureOfADisposedContainerRaises) {
  Gate gate;
  const FutureProvider<int> never(QStringLiteral("never"), [&](Ref&) -> QCoro::Task<int> {
    co_await gate.wait();
    co_return 1;
  });
  auto container = std::make_unique<ProviderContainer>();
  bool raised = false;
  auto waiting = [&]() -> QCoro::Task<> {
    try {
      co_await container->future(never);
    } catch (const foundation::StateError&) {
      raised = true;
    }
  }();
  // Destroying the container must wake the waiting task with an error at once: no event is
  // processed before the check, and a task left waiting would hang for good.
  container.reset();
  EXPECT_TRUE(raised);
  gate.open();
}

TEST_F(ProviderContainerTest, ARefreshAfterAFailureKeepsTheErrorUntilItsOwnResult) {
  Gate gate;
  bool fail = true;
  const FutureProvider<QString> news(QStringLiteral("news"), [&](Ref&) -> QCoro::Task<QString> {
    co_await gate.wait();
    if (fail) {
      throw foundation::StateError(QStringLiteral("Offline."));
    }
    co_return QStringLiteral("feed");
  });
  ProviderContainer container;
  // The listener keeps the provider in use, so invalidating it starts the next run. Its calls are
  // of no interest here.
  auto subscription = container.listen(news, [](const AsyncValue<QString>&) {});
  gate.open();
  ASSERT_TRUE(container.read(news).hasError());

  container.invalidate(news);
  const AsyncValue<QString> retrying = container.read(news);
  // Refreshing and failed hold together here: the old error stays until the new run has a result
  // of its own.
  EXPECT_TRUE(retrying.isRefreshing());
  EXPECT_EQ(retrying.errorMessage(), QStringLiteral("Offline."));
  fail = false;
  gate.open();
  EXPECT_FALSE(container.read(news).hasError());
  EXPECT_EQ(container.read(news).value(), QStringLiteral("feed"));
}

TEST_F(ProviderContainerTest, DisposeIfUnusedSparesWatchedInstances) {
  ProviderContainer container;
  container.read(tabsProvider);
  // Refused because tabs watches the store, though nobody listens to it directly.
  EXPECT_FALSE(container.disposeIfUnused(storeProvider));
  EXPECT_TRUE(container.exists(storeProvider));

  {
    // Listening builds the label, which had not been read yet. The subscription ends with the
    // block, and with it the reason to keep the label.
    auto subscription = container.listen(labelProvider, [](const QString&) {});
    EXPECT_FALSE(container.disposeIfUnused(labelProvider));
  }
  EXPECT_TRUE(container.disposeIfUnused(labelProvider));
  EXPECT_FALSE(container.exists(labelProvider));

  journal().clear();
  EXPECT_TRUE(container.disposeIfUnused(tabsProvider));
  // Only tabs goes. The store is free now but stays until it is asked for by itself.
  EXPECT_EQ(journal(), std::vector<QString>{QStringLiteral("dispose tabs")});
  EXPECT_TRUE(container.disposeIfUnused(storeProvider));
  // Nothing is left to dispose of, so the second call answers false.
  EXPECT_FALSE(container.disposeIfUnused(storeProvider));
}

}  // namespace
