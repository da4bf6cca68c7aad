#pragma once

#include <QObject>
#include <QString>
#include <QWebEngineProfile>

#include "plugins/webview/engine_switches.h"
#include "plugins/webview/refused_scheme_handler.h"

#include <functional>
#include <map>
#include <memory>

namespace plugins::webview {

// The profiles views are created in: one persistent regular profile under the data folder, one
// off-the-record profile shared by the unnamed private views open at the same time, and one
// off-the-record profile per private profile name, shared by the views open under that name. The app
// names each private browsing session and each sign-in attempt (which must not share cookies with
// anything else) afresh. Views and their running downloads hold their profile; an off-the-record
// profile, and with it every cookie, cache entry and storage of its sites, is gone once the last of
// them is, so a private view opened under a new name, or after all earlier ones closed, starts signed
// out of everything.
class WebProfiles : public QObject {
  Q_OBJECT

 public:
  using DownloadHandler = std::function<void(QWebEngineDownloadRequest*)>;

  WebProfiles(QString dataFolder, DownloadHandler onDownload, QObject* parent = nullptr);
  ~WebProfiles() override;

  std::shared_ptr<QWebEngineProfile> regular();
  // The profile of the unnamed private views still open, or a new one when there are none.
  std::shared_ptr<QWebEngineProfile> sharedPrivate();
  // The profile of the private views still open under that name, or a new one when there are none.
  std::shared_ptr<QWebEngineProfile> namedPrivate(const QString& name);
  // The app names its private browsing sessions "VarnelPrivate_<id>"; its other names are sign-ins.
  static bool isPrivateSessionName(const QString& name) { return name.startsWith(u"VarnelPrivate_"); }

 private:
  std::shared_ptr<QWebEngineProfile> freshPrivate();
  // Downloads go to the views; refused schemes become navigations the views can report. The engine has
  // started with the first profile made.
  void prepare(QWebEngineProfile* profile);

  EngineSwitches switches_;
  QString dataFolder_;
  DownloadHandler onDownload_;
  RefusedSchemeHandler* refusedSchemes_;
  std::shared_ptr<QWebEngineProfile> regular_;
  std::weak_ptr<QWebEngineProfile> private_;
  std::map<QString, std::weak_ptr<QWebEngineProfile>> named_;
};

}  // namespace plugins::webview
