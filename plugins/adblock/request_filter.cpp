#include "plugins/adblock/request_filter.h"

#include "plugins/adblock/request_type_word.h"

#include <QMutexLocker>

namespace plugins::adblock {

RequestFilter::RequestFilter(std::shared_ptr<const AdblockLibrary> library, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), library_(std::move(library)) {}

void RequestFilter::setPageUrl(const QUrl& url) {
  const QByteArray encoded = url.toEncoded();
  const QMutexLocker lock(&mutex_);
  pageUrl_ = encoded;
}

void RequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const char* type = requestTypeWord(info.resourceType());
  if (!type || !library_->engineReady()) {
    return;
  }
  QByteArray pageUrl;
  {
    const QMutexLocker lock(&mutex_);
    pageUrl = pageUrl_;
  }
  // The initiator is the origin of the document that asked; a request the browser itself started
  // counts as the page's own.
  const QUrl initiator = info.initiator();
  const QByteArray sourceUrl = initiator.isEmpty() ? pageUrl : initiator.toEncoded();
  if (library_->matches(info.requestUrl().toEncoded(), sourceUrl, pageUrl, type, info.requestMethod())) {
    info.block(true);
  }
}

}  // namespace plugins::adblock
