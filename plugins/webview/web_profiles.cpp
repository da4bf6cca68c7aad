/*
 * Creates web engine profiles on demand and hands them out as shared pointers. The regular one is
 * kept by a strong pointer once made, while private ones are remembered only weakly, so this class
 * doesn't keep their cookies alive by itself. Each new profile goes through prepare before a
 * caller gets it, which connects it to the one shared scheme handler and to the download callback.
 */
#include "plugins/webview/web_profiles.h"

#include "engine/startup_timeline.h"
#include "plugins/webview/first_request_mark.h"

#include <QDir>
#include <QWebEngineDownloadRequest>
#include <QWebEngineUrlScheme>

namespace plugins::webview {

WebProfiles::WebProfiles(QString dataFolder, DownloadHandler onDownload, QObject* parent)
    : QObject(parent),
      dataFolder_(std::move(dataFolder)),
      onDownload_(std::move(onDownload)),
      refusedSchemes_(new RefusedSchemeHandler(this)) {}

WebProfiles::~WebProfiles() = default;

std::shared_ptr<QWebEngineProfile> WebProfiles::regular() {
  if (!regular_) {
    // A named profile: Qt's default profile is off the record and would forget every sign-in.
    regular_ = std::make_shared<QWebEngineProfile>(QStringLiteral("varnel"));
    const QString root = QDir(dataFolder_).filePath(QStringLiteral("web_profile"));
    regular_->setPersistentStoragePath(root);
    regular_->setCachePath(QDir(root).filePath(QStringLiteral("cache")));
    regular_->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    prepare(regular_.get());
    if (engine::StartupTimeline::instance().enabled()) {
      regular_->setUrlRequestInterceptor(new FirstRequestMark(regular_.get()));
    }
    engine::StartupTimeline::mark(engine::startup_phase::kWebProfileReady);
  }
  return regular_;
}

std::shared_ptr<QWebEngineProfile> WebProfiles::sharedPrivate() {
  std::shared_ptr<QWebEngineProfile> profile = private_.lock();
  if (!profile) {
    profile = freshPrivate();
    private_ = profile;
  }
  return profile;
}

std::shared_ptr<QWebEngineProfile> WebProfiles::namedPrivate(const QString& name) {
  // The app keeps coming with new names, so entries whose profile is gone are swept here;
  // otherwise the map would only grow.
  std::erase_if(named_, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<QWebEngineProfile> profile = named_[name].lock();
  if (!profile) {
    profile = freshPrivate();
    named_[name] = profile;
  }
  return profile;
}

std::shared_ptr<QWebEngineProfile> WebProfiles::freshPrivate() {
  auto profile = std::make_shared<QWebEngineProfile>();
  prepare(profile.get());
  return profile;
}

void WebProfiles::prepare(QWebEngineProfile* profile) {
  switches_.started();
  for (const QString& scheme : RefusedSchemeHandler::schemes()) {
    // Qt answers an unregistered name with a default scheme whose name is empty, so the handler is
    // installed just for schemes that were registered beforehand.
    if (QWebEngineUrlScheme::schemeByName(scheme.toLatin1()).name() == scheme.toLatin1()) {
      profile->installUrlSchemeHandler(scheme.toLatin1(), refusedSchemes_);
    }
  }
  // With this as the context object, the connection ends when this object goes, even if a view
  // still holds the profile.
  connect(profile, &QWebEngineProfile::downloadRequested, this,
          [this](QWebEngineDownloadRequest* download) { onDownload_(download); });
}

}  // namespace plugins::webview
