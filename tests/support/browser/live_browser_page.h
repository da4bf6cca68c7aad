#pragma once

#include "engine/messenger.h"
#include "engine/view_registry.h"
#include "event_wait.h"
#include "foundation/preferences/file_preference_store.h"
#include "foundation/provider_container.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/page/varnel_browser.h"

#include <QCoroTask>
#include <QKeySequence>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plugins::webview {
class WebviewPlugin;
}
namespace varnel::browser {
class TabManager;
}

namespace test {

// The browser page over the real native web views, with its configuration, preference file and data in a
// folder of the test's own. "Reopening" builds a new provider container and page over the same files, as a
// restart would. The home page's news card reads `feedUrl`, so no test reaches the real feed.
class LiveBrowserPage {
 public:
  using Configure = std::function<void(foundation::ProviderContainer&)>;

  LiveBrowserPage(const QString& home, QUrl feedUrl);
  ~LiveBrowserPage();
  LiveBrowserPage(const LiveBrowserPage&) = delete;
  LiveBrowserPage& operator=(const LiveBrowserPage&) = delete;

  // Builds the page on a fresh container (after `configure` overrides what the test needs), shows it
  // and waits until it told the host it is ready.
  varnel::browser::VarnelBrowser& open(std::optional<QString> launchUrl, QSize size = {1100, 760},
                                       const Configure& configure = {});
  void close();
  // Ends the page and the web engine's side at once, as a program stopped by a signal ends: nothing is
  // stored on the way out. open() then starts over the same files with an engine that counts its
  // downloads afresh, as the next run's does.
  void stop();

  // Without a window manager the display may take the activation away; shortcuts need it.
  bool activate();
  void press(const QKeySequence& keys);

  varnel::browser::VarnelBrowser& page() { return *page_; }
  plugins::webview::WebviewPlugin& plugin() { return *plugin_; }
  foundation::ProviderContainer& container() { return *container_; }
  varnel::browser::TabManager& tabs();
  varnel::BrowserTab active();
  // Cloud AI with page sharing on and the consent given, as once the user agreed to the AI notice;
  // `selectedTabs` shares the other selected tabs as well.
  void allowPageContext(bool selectedTabs = false);
  // True once the active tab shows `title` and has stopped loading.
  bool activeShows(const QString& title, int timeoutMs = kEventWaitMs);
  // The readiness values the page sent the host, oldest first.
  const std::vector<bool>& readiness() const { return readiness_; }

 private:
  static QCoro::Task<foundation::PreferenceStore*> handOverPreferences(foundation::PreferenceStore* prefs);

  QUrl feedUrl_;
  QString dataFolder_;
  std::unique_ptr<foundation::FilePreferenceStore> prefs_;
  engine::ViewRegistry views_;
  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::unique_ptr<plugins::webview::WebviewPlugin> plugin_;
  varnel::app::WindowFrameController frame_;
  std::vector<bool> readiness_;
  std::unique_ptr<foundation::ProviderContainer> container_;
  std::unique_ptr<varnel::browser::VarnelBrowser> page_;
};

}  // namespace test
