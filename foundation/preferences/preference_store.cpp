#include "foundation/preferences/preference_store.h"

#include "foundation/preferences/file_preference_store.h"

#include <QCoreApplication>
#include <QPointer>

namespace foundation {

namespace {

PreferenceStore::Source& currentSource() {
  static PreferenceStore::Source source;
  return source;
}

// The file store lives as long as the application object, whose end persists anything pending.
PreferenceStore* fileStore() {
  static QPointer<FilePreferenceStore> store;
  if (!store) {
    store = new FilePreferenceStore(FilePreferenceStore::defaultPath(), QCoreApplication::instance());
  }
  return store;
}

}  // namespace

QCoro::Task<PreferenceStore*> PreferenceStore::instance() {
  if (const Source& source = currentSource()) {
    co_return co_await source();
  }
  co_return fileStore();
}

void PreferenceStore::setSource(Source source) { currentSource() = std::move(source); }

}  // namespace foundation
