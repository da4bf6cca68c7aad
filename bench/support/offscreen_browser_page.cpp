/*
 * Builds a browser page over an in-memory store and fake web views, and drives it by turning the
 * event loop by hand. The constructor installs its overrides for the store and the tab manager
 * before it creates the page from the same container, which is also where tabs() reads the
 * manager. The tab helpers block until each creation finishes, then turn the loop so the page can
 * catch up.
 */
#include "offscreen_browser_page.h"

#include "varnel/app/local_store_provider.h"

#include <QCoreApplication>
#include <QCoroCore>
#include <QElapsedTimer>

namespace bench {

using varnel::browser::NewTab;
using varnel::browser::TabManager;

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    // The condition is tested before the clock, so one that already holds gives true even with a
    // timeout of 0.
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

OffscreenBrowserPage::OffscreenBrowserPage() {
  store = std::make_shared<varnel::storage::LocalStore>(
      [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs; });
  container.overrideWith(varnel::app::localStoreProvider, [this](foundation::Ref&) { return store; });
  container.overrideWith(varnel::browser::tabManagerProvider, [this](foundation::Ref&) {
    // The counter is raised before use, so ids run tab-1, tab-2 and so on. The lambda captures
    // this, so the object must stay where it was built.
    return std::make_shared<TabManager>(store, [this] { return QStringLiteral("tab-%1").arg(++nextId); });
  });
  varnel::browser::BrowserPageEnvironment env;
  env.messenger = hosts.appMessenger();
  env.views = &views;
  env.frame = &frame;
  browser = std::make_unique<varnel::browser::VarnelBrowser>(container, env, std::nullopt);
  browser->resize(1280, 800);
  browser->show();
  waitUntil([this] { return browser->sessionRestored(); });
}

// The page goes first, while the container, frame and views it was given still exist.
OffscreenBrowserPage::~OffscreenBrowserPage() { browser.reset(); }

TabManager& OffscreenBrowserPage::tabs() { return *container.read(varnel::browser::tabManagerProvider); }

void OffscreenBrowserPage::addBackgroundTabs(int count) {
  for (int i = 0; i < count; ++i) {
    NewTab tab;
    tab.url = QStringLiteral("https://example.org/page/%1").arg(i);
    tab.title = QStringLiteral("Page %1").arg(i);
    tab.activate = false;
    QCoro::waitFor(tabs().createTab(tab));
  }
  settle();
}

QStringList OffscreenBrowserPage::openLiveTabs(int count) {
  QStringList ids;
  for (int i = 0; i < count; ++i) {
    NewTab tab;
    tab.url = QStringLiteral("https://example.org/page/%1").arg(i);
    tab.title = QStringLiteral("Page %1").arg(i);
    const QString id = QCoro::waitFor(tabs().createTab(tab));
    // A finished createTab does not yet mean a controller for the tab, so the loop turns until the
    // page has one.
    waitUntil([&] { return browser->controllerFor(id) != nullptr; });
    ids.append(id);
  }
  settle();
  return ids;
}

}  // namespace bench
