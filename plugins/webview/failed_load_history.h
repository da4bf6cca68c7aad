#pragma once

#include <QUrl>

#include <optional>
#include <utility>

namespace plugins::webview {

// Where the view stands in its history: the entry shown, how many entries there are, and the address of
// the entry after the shown one (empty when there is none).
struct HistoryPosition {
  int index = 0;
  int count = 0;
  QUrl next;
};

// The history as the user meets it around a failed load. The engine keeps no entry for an address that
// failed: the view still shows the page before it, and the entries ahead of that page stay. For the user
// the failed address is one step on from that page, as a page that loaded would be: Back from it returns
// to the page, the pages ahead of the page are left behind, and Forward from the page tries the failed
// address again.
class FailedLoadHistory {
 public:
  // A load began: whatever failed before is no longer shown.
  void loadStarted() { failed_.reset(); }
  void loadFailed(const QUrl& address) { failed_ = address; }
  // The address that failed while the view still shows the page before it.
  const std::optional<QUrl>& failedAddress() const { return failed_; }
  // Back from the failure to the page at `position`: the failed address becomes its step forward.
  void returnedFrom(const HistoryPosition& position);
  // The address a step forward from `position` loads instead of the engine's next entry.
  std::optional<QUrl> forwardAddress(const HistoryPosition& position) const;
  // What Back and Forward offer, from the engine's own answer, whether a page is shown, and `position`.
  std::pair<bool, bool> offered(std::pair<bool, bool> engine, bool pageShown,
                                const HistoryPosition& position) const;

 private:
  struct Ahead {
    QUrl address;
    HistoryPosition from;
  };

  std::optional<QUrl> failed_;
  std::optional<Ahead> ahead_;
};

}  // namespace plugins::webview
