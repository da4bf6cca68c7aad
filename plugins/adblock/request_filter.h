#pragma once

#include "plugins/adblock/adblock_library.h"

#include <QByteArray>
#include <QMutex>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <memory>

namespace plugins::adblock {

// Blocks the sub-requests of one page that the filter lists name. Installed on the page rather than on
// its profile: the profile's interceptor learns only the site of the top-level page, while the allowed
// hosts are whole host names of the page. Qt may call it off the UI thread, so it reads nothing there
// but the page address kept here under a lock.
class RequestFilter : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  RequestFilter(std::shared_ptr<const AdblockLibrary> library, QObject* parent);

  // The address of the page; the page's owner sets it whenever the page commits a new one.
  void setPageUrl(const QUrl& url);

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  std::shared_ptr<const AdblockLibrary> library_;
  QMutex mutex_;
  QByteArray pageUrl_;
};

}  // namespace plugins::adblock
