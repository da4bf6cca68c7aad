#pragma once

#include "foundation/preferences/preference_store.h"
#include "print_qstring.h"
#include "varnel/storage/local_store.h"

#include <QCoroTimer>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace test {

inline QCoro::Task<foundation::PreferenceStore*> handOver(foundation::PreferenceStore* store,
                                                          std::chrono::milliseconds delay) {
  if (delay.count() > 0) co_await QCoro::sleepFor(delay);
  co_return store;
}

// A local store over the given preference store; with a delay, fetching the store is slow, as a
// first fetch of the real one can be.
inline varnel::storage::LocalStore localStoreOver(
    foundation::PreferenceStore* store, std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
  return varnel::storage::LocalStore([store, delay] { return handOver(store, delay); });
}

}  // namespace test
