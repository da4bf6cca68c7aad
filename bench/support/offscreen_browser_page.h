#pragma once

#include "fake_webview_hosts.h"
#include "foundation/preferences/memory_preference_store.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/storage/local_store.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace bench {

// A few turns of the event loop: what a step of the page needs to lay itself out.
void settle();
// Turns the event loop until `done` or `timeoutMs` passed; false on the timeout.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// The browser page offscreen over a fake web-view host and an in-memory store, its session restored.
struct OffscreenBrowserPage {
  OffscreenBrowserPage();
  ~OffscreenBrowserPage();

  varnel::browser::TabManager& tabs();
  // Opens `count` tabs behind the active one; none of them gets a live page.
  void addBackgroundTabs(int count);
  // Opens `count` more tabs, each showing a page with a set-up view, so all of them are live.
  QStringList openLiveTabs(int count);

  foundation::MemoryPreferenceStore prefs;
  std::shared_ptr<varnel::storage::LocalStore> store;
  engine::ViewRegistry views;
  test::FakeWebviewHosts hosts{views};
  varnel::app::WindowFrameController frame;
  foundation::ProviderContainer container;
  std::unique_ptr<varnel::browser::VarnelBrowser> browser;
  int nextId = 0;
};

}  // namespace bench
