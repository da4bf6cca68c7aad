#pragma once

#include "foundation/http/http_headers.h"

#include <QByteArray>
#include <QUrl>

namespace foundation::http {

// A complete response, any status included: redirects and error statuses are the caller's to judge.
struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
  QByteArray body;
  QUrl url;
};

inline bool isSuccessStatus(int status) { return status >= 200 && status <= 299; }

}  // namespace foundation::http
