#pragma once

#include "foundation/errors.h"

#include <QString>

namespace varnel::services {

// The user declined where to save a download, or declined a risky one. Callers show nothing for it.
class DownloadCancelledByUser : public foundation::UserError {
 public:
  DownloadCancelledByUser() : UserError(QStringLiteral("Download cancelled by user")) {}
};

// A download the transfer engine cannot fetch (not http or https).
class UnsupportedDownloadError : public foundation::UserError {
 public:
  using UserError::UserError;
};

// A failure of the exchange or of the body that the transfer itself detects: a bad redirect, a body
// that ends early or is empty.
class DownloadHttpError : public foundation::StateError {
 public:
  using StateError::StateError;
};

// A response whose status is neither a success nor a redirect; it ends the exchange.
class DownloadStatusError : public foundation::StateError {
 public:
  explicit DownloadStatusError(int status)
      : StateError(QStringLiteral("Server returned HTTP ") + QString::number(status)), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// A folder or file of a download could not be created, written, renamed or found.
class DownloadFileError : public foundation::StateError {
 public:
  explicit DownloadFileError(const QString& message, bool accessDenied = false)
      : StateError(message), accessDenied_(accessDenied) {}
  // The system refused access to the path (permissions, a read-only file system).
  bool accessDenied() const { return accessDenied_; }

 private:
  bool accessDenied_;
};

}  // namespace varnel::services
