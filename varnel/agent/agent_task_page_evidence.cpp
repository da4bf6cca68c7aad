/*
 * Boils a JSON observation down to a small page record and keeps one record per address. The
 * record is built in full before the list changes, so a refused observation leaves the kept pages
 * untouched.
 */
#include "varnel/agent/agent_task_page_evidence.h"

#include "varnel/agent/web_address.h"

namespace varnel::agent {

namespace {

using foundation::Json;

// A value as text: missing and null are empty; other values are written as JSON.
QString textOf(const Json& observation, const char* key) {
  const auto found = observation.find(key);
  if (found == observation.end() || found->is_null()) return {};
  return found->is_string() ? foundation::toQString(*found) : foundation::dumpJson(*found);
}

}  // namespace

AgentTaskPageEvidence::AgentTaskPageEvidence(qsizetype pageLimit, qsizetype textLimit)
    : pageLimit_(pageLimit), textLimit_(textLimit) {}

void AgentTaskPageEvidence::remember(const Json& observation) {
  if (!observation.is_object()) return;
  const QString url = textOf(observation, "url");
  const QString text = textOf(observation, "text");
  if (!isAgentWebAddress(url) || text.trimmed().isEmpty()) return;

  Json page = Json::object();
  page["url"] = foundation::jsonString(url);
  page["title"] = foundation::jsonString(textOf(observation, "title").left(kTitleLimit));
  // The limit counts leading blanks too, because the trimmed copy serves only the emptiness test.
  page["text"] = foundation::jsonString(text.left(textLimit_));
  const auto shopping = observation.find("shopping");
  if (shopping != observation.end() && shopping->is_object()) page["shopping"] = *shopping;

  // The older record goes before the page limit is applied, so reading a page again never pushes
  // another page out. Addresses match only as exact strings.
  pages_.removeIf([&url](const Json& kept) { return foundation::toQString(kept["url"]) == url; });
  pages_.append(std::move(page));
  while (pages_.size() > pageLimit_) pages_.removeFirst();
}

QList<Json> AgentTaskPageEvidence::excluding(const QString& url) const {
  QList<Json> pages;
  for (auto page = pages_.crbegin(); page != pages_.crend(); ++page) {
    if (foundation::toQString((*page)["url"]) != url) pages.append(*page);
  }
  return pages;
}

}  // namespace varnel::agent
