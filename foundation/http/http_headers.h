#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

namespace foundation::http {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// Response headers in the order the server sent them; names compare without regard to case.
class HttpHeaders {
 public:
  HttpHeaders() = default;
  explicit HttpHeaders(HeaderList entries) : entries_(std::move(entries)) {}

  const HeaderList& entries() const { return entries_; }
  std::optional<QByteArray> value(const QByteArray& name) const;
  // Every value of a header. Repeated Set-Cookie lines reach us joined by line feeds and are split
  // again here, since a cookie value may itself hold commas.
  QList<QByteArray> values(const QByteArray& name) const;
  // The declared body length, or nothing when absent or not a plain non-negative number.
  std::optional<qint64> contentLength() const;

 private:
  HeaderList entries_;
};

}  // namespace foundation::http
