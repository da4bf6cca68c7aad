#pragma once

#include "varnel/services/automation_watch.h"

#include <QString>

namespace varnel::services {

// Turns a watch request (a title, a page and a condition written by the user or the planner) into a new
// watch, not yet saved. The condition is a JSON rule with the keys kind, targetPrice, expectedText,
// currency and intervalMinutes, or plain words: "under 499" watches the price, "back in stock" the
// stock, "when it changes" the page. Raises StateError with the sentence that says what to add.
AutomationWatch watchFromRequest(const QString& condition, const QString& title, const QString& url);

// The target price in words: the number after the last price word that has one ("below", "under",
// "less than", "₹", "price"), else the first number. "iPhone 15 under 70000" is 70000, not 15.
std::optional<double> targetPriceInWords(const QString& condition);

}  // namespace varnel::services
