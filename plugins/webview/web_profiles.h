#pragma once

#include <QObject>
#include <QString>
#include <QWebEngineProfile>

#include "plugins/webview/refused_scheme_handler.h"

#include <functional>
#include <memory>

namespace plugins::webview {

// The profiles views are created in: one persistent regular profile under the data folder, one
// off-the-record profile shared by the private views open at the same time, and a fresh off-the-record
// profile for each view that asks for a private profile by name (sign-in attempts must not share
// cookies with anything else). Views hold their profile; an off-the-record profile, and with it every
// cookie, cache entry and storage of its sites, is gone once its last view is, so private views opened
// after all earlier ones closed start signed out of everything.
class WebProfiles : public QObject {
  Q_OBJECT

 public:
  using DownloadHandler = std::function<void(QWebEngineDownloadRequest*)>;

  WebProfiles(QString dataFolder, DownloadHandler onDownload, QObject* parent = nullptr);
  ~WebProfiles() override;

  std::shared_ptr<QWebEngineProfile> regular();
  // The profile of the private views still open, or a new one when there are none.
  std::shared_ptr<QWebEngineProfile> sharedPrivate();
  std::shared_ptr<QWebEngineProfile> freshPrivate();

 private:
  // Downloads go to the views; refused schemes become navigations the views can report.
  void prepare(QWebEngineProfile* profile);

  QString dataFolder_;
  DownloadHandler onDownload_;
  RefusedSchemeHandler* refusedSchemes_;
  std::shared_ptr<QWebEngineProfile> regular_;
  std::weak_ptr<QWebEngineProfile> private_;
};

}  // namespace plugins::webview
