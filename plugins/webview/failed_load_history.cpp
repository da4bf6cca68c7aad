#include "plugins/webview/failed_load_history.h"

namespace plugins::webview {

void FailedLoadHistory::returnedFrom(const HistoryPosition& position) {
  if (failed_) ahead_ = Ahead{*failed_, position};
  failed_.reset();
}

std::optional<QUrl> FailedLoadHistory::forwardAddress(const HistoryPosition& position) const {
  // The step belongs to the entry it was taken from, as long as what lies ahead of that entry is what it
  // was: a page reached from there since replaced the step.
  if (!ahead_ || ahead_->from.index != position.index || ahead_->from.count != position.count ||
      ahead_->from.next != position.next) {
    return std::nullopt;
  }
  return ahead_->address;
}

std::pair<bool, bool> FailedLoadHistory::offered(std::pair<bool, bool> engine, bool pageShown,
                                                 const HistoryPosition& position) const {
  if (failed_) return {pageShown, false};
  if (forwardAddress(position)) return {engine.first, true};
  return engine;
}

}  // namespace plugins::webview
