#pragma once

#include <QObject>
#include <QString>
#include <QWebEngineProfile>

#include "plugins/webview/refused_scheme_handler.h"

#include <functional>
#include <memory>

namespace plugins::webview {

// The profiles views are created in: one persistent regular profile under the data folder, one shared
// off-the-record profile for private views, and a fresh off-the-record profile for each view that asks
// for a private profile by name (sign-in attempts must not share cookies with anything else).
class WebProfiles : public QObject {
  Q_OBJECT

 public:
  using DownloadHandler = std::function<void(QWebEngineDownloadRequest*)>;

  WebProfiles(QString dataFolder, DownloadHandler onDownload, QObject* parent = nullptr);
  ~WebProfiles() override;

  QWebEngineProfile* regular();
  QWebEngineProfile* sharedPrivate();
  // The caller owns the new profile and must delete it after its last page.
  std::unique_ptr<QWebEngineProfile> freshPrivate();

 private:
  // Downloads go to the views; refused schemes become navigations the views can report.
  void prepare(QWebEngineProfile* profile);

  QString dataFolder_;
  DownloadHandler onDownload_;
  QWebEngineProfile* regular_ = nullptr;
  QWebEngineProfile* private_ = nullptr;
  RefusedSchemeHandler* refusedSchemes_;
};

}  // namespace plugins::webview
