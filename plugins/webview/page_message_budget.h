#pragma once

#include <QtGlobal>

namespace plugins::webview {

// How much a page may post over the bridge: a bucket of messages and one of characters, full at the
// start and refilled at a steady rate per second up to its size. A message that finds either bucket
// short is dropped, so a page that posts without pause gets the rate through and no more.
class PageMessageBudget {
 public:
  struct Rates {
    double messagesPerSecond;
    double charactersPerSecond;
    double burstMessages;
    double burstCharacters;
  };

  explicit PageMessageBudget(Rates rates);

  // Whether a message of `length` UTF-16 code units fits at `nowMs` (a steady clock in milliseconds);
  // a message that fits is taken out of the budget.
  bool admit(qsizetype length, qint64 nowMs);
  // The same for a later part of a message already admitted: it takes characters only.
  bool admitMore(qsizetype length, qint64 nowMs);

 private:
  void refill(qint64 nowMs);
  bool take(double messages, qsizetype length);

  Rates rates_;
  double messages_;
  double characters_;
  qint64 lastMs_ = 0;
  bool started_ = false;
};

}  // namespace plugins::webview
