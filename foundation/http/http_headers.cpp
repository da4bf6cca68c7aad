/*
 * Looks up response headers by scanning the list in order, so value gives the first match and
 * values gives them all. contentLength builds on value and returns nothing for text it cannot read
 * strictly.
 */
#include "foundation/http/http_headers.h"

namespace foundation::http {

namespace {

bool sameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

std::optional<QByteArray> HttpHeaders::value(const QByteArray& name) const {
  for (const auto& [key, value] : entries_) {
    if (sameName(key, name)) {
      return value;
    }
  }
  return std::nullopt;
}

QList<QByteArray> HttpHeaders::values(const QByteArray& name) const {
  const bool cookies = sameName(name, "set-cookie");
  QList<QByteArray> found;
  for (const auto& [key, value] : entries_) {
    if (!sameName(key, name)) {
      continue;
    }
    if (cookies) {
      found.append(value.split('\n'));
    } else {
      found.append(value);
    }
  }
  return found;
}

std::optional<qint64> HttpHeaders::contentLength() const {
  const auto raw = value("content-length");
  if (!raw) {
    return std::nullopt;
  }
  const QByteArray digits = raw->trimmed();
  // The largest qint64 has nineteen digits, so eighteen cannot overflow the conversion below. The
  // digit check then refuses signs and lists, such as "+5" or "5, 5".
  if (digits.isEmpty() || digits.size() > 18) {
    return std::nullopt;
  }
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  return digits.toLongLong();
}

}  // namespace foundation::http
