/*
 * Holds at most one unused menu request, which a report must match by tab and time.
 */
#include "varnel/browser/context_input_gate.h"

namespace varnel::browser {

void ContextInputGate::noteInput(const QString& tabId, Clock::time_point at) {
  tabId_ = tabId;
  at_ = at;
}

bool ContextInputGate::admit(const QString& tabId, const std::optional<QString>& activeTabId,
                             Clock::time_point at) {
  if (!tabId_ || *tabId_ != tabId || activeTabId != tabId) return false;
  const bool fresh = at >= at_ && at - at_ <= kWindow;
  // A late report from the matching tab uses the request up too.
  tabId_.reset();
  return fresh;
}

void ContextInputGate::forget(const QString& tabId) {
  if (tabId_ == tabId) tabId_.reset();
}

}  // namespace varnel::browser
