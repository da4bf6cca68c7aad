#include "plugins/webview/web_profiles.h"

#include <QDir>
#include <QWebEngineDownloadRequest>

namespace plugins::webview {

WebProfiles::WebProfiles(QString dataFolder, DownloadHandler onDownload, QObject* parent)
    : QObject(parent), dataFolder_(std::move(dataFolder)), onDownload_(std::move(onDownload)) {}

WebProfiles::~WebProfiles() = default;

QWebEngineProfile* WebProfiles::regular() {
  if (!regular_) {
    // A named profile: Qt's default profile is off the record and would forget every sign-in.
    regular_ = new QWebEngineProfile(QStringLiteral("varnel"), this);
    const QString root = QDir(dataFolder_).filePath(QStringLiteral("web_profile"));
    regular_->setPersistentStoragePath(root);
    regular_->setCachePath(QDir(root).filePath(QStringLiteral("cache")));
    regular_->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    watchDownloads(regular_);
  }
  return regular_;
}

QWebEngineProfile* WebProfiles::sharedPrivate() {
  if (!private_) {
    private_ = new QWebEngineProfile(this);
    watchDownloads(private_);
  }
  return private_;
}

std::unique_ptr<QWebEngineProfile> WebProfiles::freshPrivate() {
  auto profile = std::make_unique<QWebEngineProfile>();
  watchDownloads(profile.get());
  return profile;
}

void WebProfiles::watchDownloads(QWebEngineProfile* profile) {
  connect(profile, &QWebEngineProfile::downloadRequested, this,
          [this](QWebEngineDownloadRequest* download) { onDownload_(download); });
}

}  // namespace plugins::webview
