#include "plugins/webview/page_message_budget.h"

#include <algorithm>

namespace plugins::webview {

PageMessageBudget::PageMessageBudget(Rates rates)
    : rates_(rates), messages_(rates.burstMessages), characters_(rates.burstCharacters) {}

bool PageMessageBudget::admit(qsizetype length, qint64 nowMs) {
  refill(nowMs);
  return take(1.0, length);
}

bool PageMessageBudget::admitMore(qsizetype length, qint64 nowMs) {
  refill(nowMs);
  return take(0.0, length);
}

void PageMessageBudget::refill(qint64 nowMs) {
  if (started_) {
    const double seconds = static_cast<double>(std::max<qint64>(nowMs - lastMs_, 0)) / 1000.0;
    messages_ = std::min(rates_.burstMessages, messages_ + seconds * rates_.messagesPerSecond);
    characters_ = std::min(rates_.burstCharacters, characters_ + seconds * rates_.charactersPerSecond);
  }
  started_ = true;
  lastMs_ = nowMs;
}

bool PageMessageBudget::take(double messages, qsizetype length) {
  const auto characters = static_cast<double>(length);
  if (messages_ < messages || characters_ < characters) {
    return false;
  }
  messages_ -= messages;
  characters_ -= characters;
  return true;
}

}  // namespace plugins::webview
