#pragma once

#include "foundation/http/http_client.h"
#include "foundation/http/http_stream.h"
#include "varnel/services/download_cancel_token.h"
#include "varnel_core/download_request.h"

#include <QCoroTask>

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace varnel::services {

// The HTTP side of a download the manager runs itself: a GET that follows redirects by hand, up to
// ten, each checked (http or https, a host, no user information, never from https down to http), and
// that sends the first request's headers (its cookies and Referer among them) to the first address
// only. Statuses other than 2xx and the five redirects end it with DownloadStatusError.
class DownloadExchange {
 public:
  static constexpr int kMaxRedirects = 10;

  // The final response with its body still to read. Cancelling the token aborts the exchange.
  // `receiveTimeout` bounds the wait for each response and every silence within a body, also while
  // the reader holds back.
  static QCoro::Task<std::unique_ptr<foundation::http::HttpStream>> fetch(
      foundation::http::HttpClient& client, DownloadRequest request,
      std::shared_ptr<DownloadCancelToken> token, std::chrono::milliseconds receiveTimeout);

  // Whether a response with this status continues the download (a success or a followed redirect).
  static bool isAcceptedStatus(int status);
  static bool isRedirect(int status);
  // The address a redirect leads to, resolved against the address that answered. Raises
  // DownloadHttpError when it may not be followed.
  static QUrl redirectTarget(const QUrl& from, const std::optional<QByteArray>& location);
};

}  // namespace varnel::services
