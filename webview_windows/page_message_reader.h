#pragma once

#include "foundation/async/in_order_results.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <functional>
#include <variant>

namespace webview_windows {

// Reads the JSON text of a page's messages into values, handing them on in the order they came. A long
// message is read on a worker thread, so that many megabytes never hold the UI thread; messages behind
// it wait for it, so every listener still sees the page's order.
class PageMessageReader {
 public:
  // The value, or the sentence saying why the text was refused.
  using Read = std::variant<nlohmann::ordered_json, QString>;
  using Deliver = std::function<void(Read)>;

  // Longer messages, in UTF-16 code units, are read off the UI thread.
  static constexpr qsizetype kReadAtOnceLength = 64 * 1024;
  // The most text waiting to be read: a page can post no faster than its budget lets it, but a message
  // beyond this is dropped (with one warning) rather than queued without bound.
  static constexpr qsizetype kMaxWaitingLength = 64 * 1024 * 1024;

  explicit PageMessageReader(Deliver deliver);

  void read(const QString& text);

 private:
  struct Entry {
    Read read;
    qsizetype length;
  };

  Deliver deliver_;
  qsizetype waitingLength_ = 0;
  bool warned_ = false;
  // Last, so that it goes first: nothing is handed on once this reader is gone.
  foundation::async::InOrderResults<Entry> reads_;
};

}  // namespace webview_windows
