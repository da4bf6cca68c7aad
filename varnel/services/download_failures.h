#pragma once

#include <QString>

#include <exception>

namespace varnel::services {

// The sentences a download's failure is shown with. Whatever the failure, the user never sees a path,
// a stack trace or a message too long to read.
class DownloadFailures {
 public:
  static constexpr qsizetype kMaxShownErrorLength = 120;

  // The text for any failure of a download or of its start.
  static QString describeError(const std::exception& error);
  // The text for a failure of the transfer's HTTP client: a time-out, a refused status, a cancel or a
  // broken connection. `sentCookie` says whether the request carried a Cookie header, so a signed-in
  // download that is redirected elsewhere says why it stopped.
  static QString describeClientFailure(const std::exception& failure, bool sentCookie);
};

}  // namespace varnel::services
