#pragma once

#include "engine/engine.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "engine/view_registry.h"
#include "plugins/webview/download_paths.h"
#include "plugins/webview/native_webview.h"
#include "plugins/webview/view_downloads.h"
#include "plugins/webview/web_profiles.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

namespace plugins::webview {

// The native side of the web-view channels: creates and destroys views on the global channel and
// registers each view's widget in the view registry under its view id.
class WebviewPlugin : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kReleaseMemoryDelay{1500};

  // dataFolder holds the regular profile; empty means the user's data folder ($XDG_DATA_HOME/varnel).
  WebviewPlugin(engine::Messenger* hostMessenger, engine::ViewRegistry& views, QString dataFolder = {});
  ~WebviewPlugin() override;

  NativeWebview* webview(std::int64_t id) const;

  // Starts the web engine ahead of the first view: the regular profile and a page in it with its render
  // process. The next regular view the app asks for takes that page, so its first navigation finds the
  // engine running. Does nothing once a view exists.
  void warmUp();

 private:
  void handleCall(const engine::MethodCall& call, const engine::MethodResult& result);
  void create(const engine::MethodCall& call, const engine::MethodResult& result);
  void dispose(std::int64_t id);
  void destroy(std::int64_t id);
  void routeDownload(QWebEngineDownloadRequest* download);
  // A closed view's downloads go on: its channels stay open for them until the last one ends.
  void keepDownloads(std::int64_t id, std::shared_ptr<ViewDownloads> downloads);
  void forgetDownloads(std::int64_t id);

  engine::Messenger* messenger_;
  // Runs a while after the last view closed, when Chromium has finished letting go of its pages.
  QTimer releaseMemory_;
  engine::ViewRegistry& views_;
  engine::MethodChannel channel_;
  // Declared before the views and downloads so that every page and download is gone before its profile.
  WebProfiles profiles_;
  std::shared_ptr<DownloadPaths> downloadPaths_;
  std::map<std::int64_t, std::unique_ptr<NativeWebview>> webviews_;
  std::map<std::int64_t, std::shared_ptr<ViewDownloads>> keptDownloads_;
  // The page warmed up for the next regular view.
  std::unique_ptr<NativeWebview> spare_;
};

// Installs the web-view plugin on the host's end of the engine; the host keeps it as long as the engine.
std::unique_ptr<WebviewPlugin> registerWith(engine::Engine& engine);

}  // namespace plugins::webview
