/*
 * Builds a watch from a condition in two stages: the condition becomes a JSON rule, either parsed
 * directly or derived from plain words, and the rule is then checked and copied into the watch.
 * Both forms pass the same checks, so limits belong in watchFromRequest. Each refusal throws
 * before a watch is created.
 */
#include "varnel/services/watch_request.h"

#include "foundation/errors.h"
#include "foundation/json.h"
#include "varnel/services/automation_id.h"
#include "varnel/services/page_observation.h"

#include <cmath>

namespace varnel::services {

namespace {

using foundation::Json;

constexpr qint64 kMaxInterval = 525600;

[[noreturn]] void refuse(const char* message) { throw foundation::StateError(QString::fromUtf8(message)); }

// An empty object means "no rule here": valid JSON that is not an object, such as a bare 499, is
// read as words too.
Json ruleOf(const QString& condition) {
  try {
    const Json rule = foundation::parseJson(condition);
    if (rule.is_object()) return rule;
  } catch (const foundation::FormatError&) {
    // Plain words: the rule is read from them.
  }
  return Json::object();
}

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (text.contains(QString::fromUtf8(word))) return true;
  }
  return false;
}

// The order decides mixed requests: "back in stock under 500" becomes a price rule with target
// 500. Words never yield an availability rule; that needs JSON.
Json ruleFromWords(const QString& condition) {
  const QString words = condition.toLower();
  if (containsAny(words, {"price", "below", "under", "less than", "₹"})) {
    const std::optional<double> target = targetPriceInWords(condition);
    if (!target) refuse("Specify a target price.");
    return Json{{"kind", "price"}, {"targetPrice", *target}};
  }
  if (containsAny(words, {"restock", "back in stock", "in stock"})) return Json{{"kind", "restock"}};
  if (containsAny(words, {"change", "updated"})) return Json{{"kind", "pageChange"}};
  refuse("Specify a price, restock, page change, or an availability rule with expectedText.");
}

// The entry's text: strings as they are, other values as their JSON.
std::optional<QString> entryText(const Json& rule, const char* key) {
  const auto entry = rule.find(key);
  if (entry == rule.end() || entry->is_null()) return std::nullopt;
  return entry->is_string() ? foundation::toQString(*entry) : foundation::dumpJson(*entry);
}

}  // namespace

std::optional<double> targetPriceInWords(const QString& condition) {
  const QString lower = condition.toLower();
  qsizetype best = -1;
  std::optional<double> price;
  for (const char* word : {"below", "under", "less than", "₹", "price"}) {
    const QString needle = QString::fromUtf8(word);
    for (qsizetype at = lower.indexOf(needle); at >= 0; at = lower.indexOf(needle, at + 1)) {
      const std::optional<double> after = PageObservation::parsePrice(condition.mid(at + needle.size()));
      // The position decides, not the order of the word list. In "iPhone 15 under 70000" the word
      // starts at 10 and only " 70000" is parsed. In "under 500 total price" the later "price" has
      // no number after it, so 500 stays.
      if (after && at > best) {
        best = at;
        price = after;
      }
    }
  }
  return price ? price : PageObservation::parsePrice(condition);
}

AutomationWatch watchFromRequest(const QString& condition, const QString& title, const QString& url) {
  Json rule = ruleOf(condition);
  if (rule.empty()) rule = ruleFromWords(condition);
  // A misspelled key is refused here; otherwise its setting would be dropped unnoticed.
  for (const auto& [key, value] : rule.items()) {
    if (key != "kind" && key != "targetPrice" && key != "expectedText" && key != "currency" &&
        key != "intervalMinutes") {
      refuse("Unsupported watch rule.");
    }
  }
  const std::optional<AutomationWatchKind> kind =
      automationWatchKindFromName(entryText(rule, "kind").value_or(QString()));
  if (!kind) refuse("Choose a valid watch kind.");

  std::optional<double> target;
  // Going through text lets 499 and "499" both work. Text that is no number leaves the target
  // unset, which only a price watch refuses below.
  if (const auto text = entryText(rule, "targetPrice")) {
    bool ok = false;
    const double parsed = text->toDouble(&ok);
    if (ok) target = parsed;
  }
  bool intervalOk = true;
  qint64 interval = 60;
  if (const auto text = entryText(rule, "intervalMinutes")) interval = text->toLongLong(&intervalOk);
  if (!intervalOk || interval < 1 || interval > kMaxInterval ||
      (target && (!std::isfinite(*target) || *target < 0))) {
    refuse("Invalid watch threshold or interval.");
  }
  const std::optional<QString> expected = entryText(rule, "expectedText");
  // Price watches made here therefore always have a target, so evaluateWatch announces them on
  // crossing it, not on each change.
  if (*kind == AutomationWatchKind::price && !target) refuse("Specify a target price.");
  if (*kind == AutomationWatchKind::availability && (!expected || expected->trimmed().isEmpty())) {
    refuse("Specify availability text to match.");
  }

  AutomationWatch watch;
  watch.id = newAutomationId();
  watch.name = title;
  watch.url = url;
  watch.kind = *kind;
  watch.intervalMinutes = interval;
  watch.targetPrice = target;
  watch.expectedText = expected;
  watch.currency = entryText(rule, "currency");
  watch.status = AutomationStatus::scheduled;
  return watch;
}

}  // namespace varnel::services
