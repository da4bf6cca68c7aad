#include "plugins/webview/page_message_parts.h"

#include <utility>

namespace plugins::webview {

PageMessageParts::PageMessageParts(PageMessageBudget::Rates rates, qsizetype maxLength, int maxDepth)
    : budget_(rates), maxLength_(maxLength), maxDepth_(maxDepth), nesting_(maxDepth) {}

void PageMessageParts::add(const QString& part, qint64 nowMs) {
  if (dropped_) {
    return;
  }
  if (length_ + part.size() > maxLength_) {
    drop(Outcome::tooLong);
    return;
  }
  const bool admitted = started_ ? budget_.admitMore(part.size(), nowMs) : budget_.admit(part.size(), nowMs);
  started_ = true;
  if (!admitted) {
    drop(Outcome::overBudget);
    return;
  }
  nesting_.read(part);
  if (nesting_.deeperThanLimit()) {
    drop(Outcome::tooDeep);
    return;
  }
  parts_.append(part);
  length_ += part.size();
}

PageMessageParts::Result PageMessageParts::finish(const QString& lastPart, qint64 nowMs) {
  add(lastPart, nowMs);
  Result result{dropped_.value_or(Outcome::whole), std::exchange(parts_, QStringList())};
  length_ = 0;
  started_ = false;
  nesting_ = foundation::JsonNesting(maxDepth_);
  dropped_.reset();
  return result;
}

void PageMessageParts::drop(Outcome outcome) {
  parts_.clear();
  dropped_ = outcome;
}

}  // namespace plugins::webview
