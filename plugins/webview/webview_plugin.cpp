#include "plugins/webview/webview_plugin.h"

#include "engine/startup_timeline.h"
#include "foundation/released_memory.h"

#include <QDir>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>

namespace plugins::webview {

namespace {

QString dataFolderOrTheUsers(const QString& folder) {
  if (!folder.isEmpty()) return folder;
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("varnel"));
}

}  // namespace

WebviewPlugin::WebviewPlugin(engine::Messenger* hostMessenger, engine::ViewRegistry& views,
                             QString dataFolder)
    : messenger_(hostMessenger),
      views_(views),
      channel_(QStringLiteral("io.kel.webview.win"), hostMessenger),
      profiles_(dataFolderOrTheUsers(dataFolder),
                [this](QWebEngineDownloadRequest* download) { routeDownload(download); }),
      downloadPaths_(std::make_shared<DownloadPaths>(
          QDir(dataFolderOrTheUsers(dataFolder)).filePath(QStringLiteral("held-downloads")))) {
  channel_.setMethodCallHandler(
      [this](const engine::MethodCall& call, engine::MethodResult result) { handleCall(call, result); });
  // A closed page's memory is freed but kept by the allocator for reuse, so a session that opened
  // many tabs would otherwise stay at its peak size for good.
  releaseMemory_.setSingleShot(true);
  releaseMemory_.setInterval(kReleaseMemoryDelay);
  connect(&releaseMemory_, &QTimer::timeout, this, [] { foundation::releaseFreedMemory(); });
}

WebviewPlugin::~WebviewPlugin() {
  channel_.setMethodCallHandler({});
  while (!webviews_.empty()) {
    destroy(webviews_.begin()->first);
  }
  while (!keptDownloads_.empty()) {
    forgetDownloads(keptDownloads_.begin()->first);
  }
}

NativeWebview* WebviewPlugin::webview(std::int64_t id) const {
  const auto found = webviews_.find(id);
  return found == webviews_.end() ? nullptr : found->second.get();
}

void WebviewPlugin::handleCall(const engine::MethodCall& call, const engine::MethodResult& result) {
  if (call.method == u"initialize") {
    create(call, result);
  } else if (call.method == u"dispose") {
    if (const auto id = call.arguments.toInt()) {
      dispose(*id);
    }
    result.success();
  } else {
    result.notImplemented();
  }
}

void WebviewPlugin::warmUp() {
  if (spare_ || !webviews_.empty()) {
    return;
  }
  spare_ = std::make_unique<NativeWebview>(messenger_, profiles_.regular(), downloadPaths_);
  spare_->startRenderProcess();
  engine::StartupTimeline::mark(engine::startup_phase::kWebEngineWarm);
}

void WebviewPlugin::create(const engine::MethodCall& call, const engine::MethodResult& result) {
  const engine::EncodableValue* inPrivateValue = call.arguments.lookup(QStringLiteral("inPrivate"));
  const bool inPrivate = inPrivateValue && inPrivateValue->toBool() == true;
  const engine::EncodableValue* profileName = call.arguments.lookup(QStringLiteral("privateProfileName"));
  std::unique_ptr<NativeWebview> webview;
  if (profileName && profileName->asString()) {
    const QString& name = *profileName->asString();
    // A private browsing session's pages are the user's browsing; any other named profile is a sign-in
    // attempt, whose identity provider's page gets nothing added.
    const auto hooks = WebProfiles::isPrivateSessionName(name) ? NativeWebview::PageHooks::announced
                                                               : NativeWebview::PageHooks::withheld;
    webview =
        std::make_unique<NativeWebview>(messenger_, profiles_.namedPrivate(name), downloadPaths_, hooks);
  } else if (inPrivate) {
    webview = std::make_unique<NativeWebview>(messenger_, profiles_.sharedPrivate(), downloadPaths_);
  } else if (spare_) {
    webview = std::move(spare_);
  } else {
    webview = std::make_unique<NativeWebview>(messenger_, profiles_.regular(), downloadPaths_);
  }
  const std::int64_t id = views_.registerView(webview->view());
  webview->start(id);
  engine::StartupTimeline::mark(engine::startup_phase::kViewCreated);
  webviews_.emplace(id, std::move(webview));
  result.success(engine::EncodableMap{{engine::EncodableValue("textureId"), engine::EncodableValue(id)}});
}

// A page that waits for the answer to its alert, confirm or prompt is inside that question: its view goes
// once the question, dismissed, has returned.
void WebviewPlugin::dispose(std::int64_t id) {
  NativeWebview* view = webview(id);
  if (view && view->asking()) {
    view->stopAsking();
    QTimer::singleShot(0, this, [this, id] { dispose(id); });
    return;
  }
  destroy(id);
}

void WebviewPlugin::destroy(std::int64_t id) {
  const auto found = webviews_.find(id);
  if (found == webviews_.end()) {
    return;
  }
  std::shared_ptr<ViewDownloads> downloads = found->second->downloads();
  views_.unregisterView(id);
  webviews_.erase(found);
  if (downloads && downloads->hasRunning()) {
    keepDownloads(id, std::move(downloads));
  }
  releaseMemory_.start();
}

void WebviewPlugin::keepDownloads(std::int64_t id, std::shared_ptr<ViewDownloads> downloads) {
  engine::MethodChannel(channel_.name() + u'/' + QString::number(id), messenger_)
      .setMethodCallHandler([downloads](const engine::MethodCall& call, const engine::MethodResult& result) {
        // Downloads still take their calls; a new folder is harmless, as no new download comes.
        if (!downloads->answer(call, result)) {
          result.error(QStringLiteral("page_closed"), QStringLiteral("The page has been closed."));
        }
      });
  // Not while the downloads are still telling of their end.
  connect(downloads.get(), &ViewDownloads::allFinished, this,
          [this, id] { QTimer::singleShot(0, this, [this, id] { forgetDownloads(id); }); });
  keptDownloads_.insert_or_assign(id, std::move(downloads));
}

void WebviewPlugin::forgetDownloads(std::int64_t id) {
  if (keptDownloads_.erase(id) == 0) {
    return;
  }
  engine::MethodChannel(channel_.name() + u'/' + QString::number(id), messenger_).setMethodCallHandler({});
}

void WebviewPlugin::routeDownload(QWebEngineDownloadRequest* download) {
  // A download picked up again is no new one of the page's, whether its view is still open or not.
  for (const auto& [id, webview] : webviews_) {
    if (webview->downloads() && webview->downloads()->takeAgain(download)) return;
  }
  for (const auto& [id, downloads] : keptDownloads_) {
    if (downloads->takeAgain(download)) return;
  }
  for (const auto& [id, webview] : webviews_) {
    if (webview->page() == download->page()) {
      webview->takeDownload(download);
      return;
    }
  }
  download->cancel();
}

std::unique_ptr<WebviewPlugin> registerWith(engine::Engine& engine) {
  return std::make_unique<WebviewPlugin>(engine.hostMessenger(), engine.views());
}

}  // namespace plugins::webview
