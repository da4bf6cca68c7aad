/*
 * Builds the JSON request for one planning step: the page observation as page_content and a list
 * of small named files for the rest. cloudContext first fits the observation and checks the length
 * of the task text, both of which can throw, and then appends files in a fixed order from the task
 * down to shopping details. Sizes are mostly measured on the serialised JSON, since escaping makes
 * a text longer. Long texts are split by evidenceChunks with a search in fittingLength, while URL
 * lists and catalog lines start a new file when the current one is full.
 */
#include "varnel/agent/agent_planner_protocol.h"

#include "foundation/errors.h"
#include "varnel/agent/agent_tool_catalog.h"
#include "varnel/agent/planner_instructions.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/security/privacy_redactor.h"

#include <algorithm>
#include <functional>

namespace varnel::agent {

namespace {

using foundation::Json;

constexpr qsizetype kObservationLimit = 11000;
constexpr qsizetype kFileLimit = 3800;
constexpr qsizetype kSpecificationLimit = 4000;
constexpr qsizetype kEvidencePages = 8;

// The names mark groups, not single files: plan state and user answers reuse this one, and
// feedback, URL lists and results share kResultsFile.
const QString kSpecificationFile = QStringLiteral("Browser task specification");
const QString kResultsFile = QStringLiteral("Prior action results");
const QString kTabEvidenceFile = QStringLiteral("User-selected tab evidence");

QString cut(const QString& text, qsizetype limit) { return text.size() > limit ? text.left(limit) : text; }

// A value as the text the model reads: text as it is, nothing as empty, anything else as its JSON.
QString textOf(const Json& value) {
  if (value.is_string()) {
    return foundation::toQString(value);
  }
  return value.is_null() ? QString() : foundation::dumpJson(value);
}

// Looks up a key without throwing: a missing key or a value that is no object yields a shared
// null. The reference points into the map passed in, so the map must outlive it.
const Json& member(const Json& map, const char* key) {
  static const Json kNothing;
  if (!map.is_object()) {
    return kNothing;
  }
  const auto found = map.find(key);
  return found == map.end() ? kNothing : *found;
}

// Serialises the whole value for each measurement. A line break in a text counts as two
// characters, because JSON escapes it.
qsizetype jsonLength(const Json& value) { return foundation::dumpJson(value).size(); }

Json file(const QString& name, const QString& content) {
  Json entry = Json::object();
  entry["name"] = foundation::jsonString(name);
  entry["content"] = foundation::jsonString(content);
  return entry;
}

void append(Json& files, const Json& more) {
  for (const Json& item : more) {
    files.push_back(item);
  }
}

// A short history: the last 12 actions and the last 6 results, each cut. actionCount gives the
// full number, so the model can tell that older actions were left out.
Json actionSummary(const AgentPlanningContext& context) {
  Json actions = Json::array();
  for (qsizetype i = std::max<qsizetype>(0, context.actions.size() - 12); i < context.actions.size(); ++i) {
    const AgentAction& action = context.actions.at(i);
    Json entry = Json::object();
    entry["type"] = foundation::jsonString(agentActionTypeName(action.type));
    entry["description"] = foundation::jsonString(cut(action.description, 100));
    entry["status"] = foundation::jsonString(agentActionStatusName(action.status));
    actions.push_back(entry);
  }
  Json results = Json::array();
  for (qsizetype i = std::max<qsizetype>(0, context.results.size() - 6); i < context.results.size(); ++i) {
    results.push_back(foundation::jsonString(cut(context.results.at(i), 180)));
  }
  Json summary = Json::object();
  summary["actionCount"] = context.actions.size();
  summary["actions"] = actions;
  summary["results"] = results;
  return summary;
}

Json planState(const AgentPlanningContext& context) {
  Json steps = Json::array();
  for (qsizetype i = 0; i < context.visiblePlan.size(); ++i) {
    Json step = Json::object();
    // Counts from 1, the numbering planStep uses in the reply; readPlanStep takes the one off
    // again.
    step["step"] = i + 1;
    step["title"] = foundation::jsonString(cut(context.visiblePlan.at(i).title, 120));
    step["status"] = foundation::jsonString(agentPlanStepStatusName(context.visiblePlan.at(i).status));
    steps.push_back(step);
  }
  Json state = Json::object();
  state["planRefinementAvailable"] = context.planRefinementAvailable;
  state["visiblePlan"] = steps;
  return state;
}

// The length of the longest prefix of the text that passes the test, never ending between the two
// halves of a surrogate pair.
qsizetype fittingLength(const QString& text, const std::function<bool(const QString&)>& fits) {
  // Binary search over the prefix length. It relies on the test being monotonic: when a prefix
  // fits, shorter ones fit too. 0 means that not even one whole character fits, or that the text
  // is empty.
  qsizetype low = 0;
  qsizetype high = text.size();
  while (low < high) {
    // Rounds up so the range shrinks: with low 4 and high 5 the middle is 5, while rounding down
    // would give 4 and repeat forever once it fits.
    const qsizetype middle = (low + high + 1) / 2;
    if (fits(text.left(middle))) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  if (low > 0 && low < text.size() && text.at(low - 1).isHighSurrogate()) {
    --low;
  }
  return low;
}

// The product facts of a shopping map that may reach the model, redacted; an empty map for anything
// else.
Json shoppingEvidence(const Json& value) {
  // Works as an allow list: a key not named here is dropped, and so is a named one holding null, a
  // list or an object.
  static const char* const kKeys[] = {"product",       "productIdentityObserved",
                                      "priceConflict", "availabilityConflict",
                                      "sku",           "model",
                                      "processor",     "ram",
                                      "condition",     "color",
                                      "storage",       "size",
                                      "quantity",      "ordinaryPrice",
                                      "bankOffer",     "exchangeOffer",
                                      "availability",  "shipping",
                                      "sourceUrl",     "observedAt",
                                      "loginRequired", "note"};
  Json filtered = Json::object();
  if (!value.is_object()) {
    return filtered;
  }
  for (const char* key : kKeys) {
    const Json& item = member(value, key);
    if (item.is_string()) {
      const qsizetype limit = std::string_view(key) == "sourceUrl" ? 2048 : 200;
      filtered[key] =
          foundation::jsonString(security::PrivacyRedactor::text(foundation::toQString(item), limit));
    } else if (item.is_number() || item.is_boolean()) {
      filtered[key] = item;
    }
  }
  return filtered;
}

// A text as numbered files of its own: cut to the budget, then split so that each file's JSON, the
// metadata included, stays within 3,800 characters.
Json evidenceChunks(const Json& metadata, const QString& fileName, const QString& text, qsizetype budget,
                    bool alreadyTruncated = false) {
  const bool cutToBudget = text.size() > budget;
  // max keeps a negative budget from reaching QString::left, which would return the whole text for
  // it.
  QString remaining = cutToBudget ? text.left(std::max<qsizetype>(budget, 0)) : text;
  Json files = Json::array();
  int part = 0;
  // Runs at least once, so an empty text still gives one file and its metadata reaches the model.
  do {
    Json content = metadata;
    // Set before the measuring, so part and textTruncated count towards the limit. The flag speaks
    // of the whole text and is the same in each part.
    content["part"] = ++part;
    content["textTruncated"] = alreadyTruncated || cutToBudget;
    // Leaves the last tried piece in content; the line after the search has to put the chosen one
    // back.
    const auto fits = [&content](const QString& piece) {
      content["text"] = foundation::jsonString(piece);
      return jsonLength(content) <= kFileLimit;
    };
    const qsizetype length = fittingLength(remaining, fits);
    // Without this stop, a piece of length 0 would remove nothing and the loop would not end.
    if (length == 0 && !remaining.isEmpty()) {
      throw foundation::FormatError(QStringLiteral("The browser evidence metadata is too large."));
    }
    content["text"] = foundation::jsonString(remaining.left(length));
    files.push_back(file(fileName, foundation::dumpJson(content)));
    remaining.remove(0, length);
  } while (!remaining.isEmpty());
  return files;
}

// A URL list as files of at most 3,800 characters, with a flag telling the model that the task had
// more than it was shown.
Json urlListFiles(const QString& key, const QStringList& urls, qsizetype maximum) {
  Json files = Json::array();
  if (urls.isEmpty()) {
    return files;
  }
  QStringList kept;
  qsizetype keptLength = 0;
  for (const QString& url : urls) {
    // A URL that fails a condition is passed over and the search goes on. At 15,000 kept
    // characters one of 1,500 is skipped, yet a later one of 900 still gets in.
    if (kept.size() < maximum && url.size() <= 2048 && keptLength + url.size() <= 16000 &&
        browser::NavigationPolicy::webUri(url)) {
      kept.append(url);
      keptLength += url.size();
    }
  }
  const bool truncated = kept.size() < urls.size();
  const std::string listKey = key.toStdString();
  const auto listing = [&](const QStringList& group) {
    Json content = Json::object();
    content[listKey] = Json::array();
    for (const QString& url : group) {
      content[listKey].push_back(foundation::jsonString(url));
    }
    content[listKey + "Truncated"] = truncated;
    return content;
  };
  QStringList group;
  for (const QString& url : kept) {
    // Measures the list with the next URL already in it, and closes the file before the limit is
    // passed. An empty group takes its URL unmeasured.
    if (!group.isEmpty() && jsonLength(listing(group + QStringList{url})) > kFileLimit) {
      files.push_back(file(kResultsFile, foundation::dumpJson(listing(group))));
      group.clear();
    }
    group.append(url);
  }
  // Writes the last group, or an empty list with the flag set to true when no URL was kept.
  files.push_back(file(kResultsFile, foundation::dumpJson(listing(group))));
  return files;
}

// The host's feedback, then the allowed and the citable URLs as lists of bounded files.
Json validationContextFiles(const std::optional<QString>& feedback, const QStringList& allowedUrls,
                            const QStringList& observedSourceUrls) {
  Json files = Json::array();
  if (feedback && !feedback->trimmed().isEmpty()) {
    Json note = Json::object();
    note["hostValidationFeedback"] = foundation::jsonString(cut(*feedback, 1200));
    note["rejectedProposalExecuted"] = false;
    files.push_back(file(kResultsFile, foundation::dumpJson(note)));
  }
  append(files, urlListFiles(QStringLiteral("allowedUrls"), allowedUrls, 50));
  append(files, urlListFiles(QStringLiteral("observedSourceUrls"), observedSourceUrls, 9));
  return files;
}

// The instructions after the first and the tool catalog, packed line by line into files.
Json catalogFiles() {
  QStringList lines;
  for (const QString* text :
       {&planner_instructions::safety(), &planner_instructions::copyright(), &planner_instructions::answer(),
        &planner_instructions::planQuestionsAndShopping()}) {
    lines += text->split(u'\n');
  }
  for (const AgentToolEntry& entry : AgentToolCatalog::entries()) {
    lines.append(agentActionTypeName(entry.type) + QStringLiteral(": ") + entry.description);
  }
  Json files = Json::array();
  QString content;
  const auto flush = [&files, &content] {
    files.push_back(file(QStringLiteral("Browser tool catalog %1").arg(files.size() + 1), content));
    content.clear();
  };
  for (const QString& line : lines) {
    // The added 1 is the line break. Lines are not split, so each instruction or catalog line must
    // itself stay below 3,800 characters.
    if (!content.isEmpty() && content.size() + line.size() + 1 > kFileLimit) {
      flush();
    }
    content += line + u'\n';
  }
  if (!content.isEmpty()) {
    flush();
  }
  return files;
}

// The observation within 11,000 characters of JSON: elements go first, from the end; then the host
// observation; the page text is put back as far as it fits.
Json fittedObservation(const Json& observation) {
  // Starts from a full copy, so fields without handling of their own, such as host, go along
  // unchanged until space runs short.
  Json copy = observation.is_object() ? observation : Json::object();
  copy["url"] = foundation::jsonString(cut(textOf(member(observation, "url")), 2048));
  copy["title"] = foundation::jsonString(cut(textOf(member(observation, "title")), 160));
  Json status = Json::array();
  const Json& observedStatus = member(observation, "status");
  if (observedStatus.is_array()) {
    for (std::size_t i = 0; i < observedStatus.size() && i < 8; ++i) {
      status.push_back(foundation::jsonString(cut(textOf(observedStatus[i]), 200)));
    }
  }
  copy["status"] = status;
  const QString text = textOf(member(observation, "text"));
  copy["text"] = foundation::jsonString(cut(text, 6000));
  copy["textTruncated"] = member(observation, "textTruncated") == true || text.size() > 6000;
  Json elements = Json::array();
  const Json& observedElements = member(observation, "elements");
  if (observedElements.is_array()) {
    for (std::size_t i = 0; i < observedElements.size() && i < 50; ++i) {
      elements.push_back(observedElements[i]);
    }
  }
  copy["elements"] = elements;
  if (member(observation, "shopping").is_object()) {
    copy["shopping"] = shoppingEvidence(member(observation, "shopping"));
  }
  // Takes off the last element and measures again, so the first ones survive longest.
  while (jsonLength(copy) > kObservationLimit && !copy["elements"].empty()) {
    copy["elements"].erase(copy["elements"].size() - 1);
  }
  if (jsonLength(copy) <= kObservationLimit) {
    return copy;
  }
  // Sets the text aside to see how much room the rest takes; host is reduced to a marker only if
  // that rest alone is too large.
  const QString kept = foundation::toQString(copy["text"]);
  copy["text"] = "";
  copy["textTruncated"] = true;
  if (jsonLength(copy) > kObservationLimit && copy.contains("host")) {
    copy["host"] = Json::object({{"truncated", true}});
  }
  const auto fits = [&copy](const QString& candidate) {
    copy["text"] = foundation::jsonString(candidate);
    return jsonLength(copy) <= kObservationLimit;
  };
  copy["text"] = foundation::jsonString(kept.left(fittingLength(kept, fits)));
  // If the rest is still too large without any text, the search gave 0 and nothing is left to cut.
  if (jsonLength(copy) > kObservationLimit) {
    throw foundation::FormatError(QStringLiteral("The browser observation is too large."));
  }
  return copy;
}

}  // namespace

Json AgentPlannerProtocol::cloudContext(const QStringList& allowedUrls, const Json& observation,
                                        const QStringList& observedSourceUrls, const QList<Json>& tabEvidence,
                                        const AgentPlanningContext& context) {
  const Json page = fittedObservation(observation);
  const QString specification =
      planner_instructions::task() + QStringLiteral("\n\nUser request: ") + context.request;
  if (specification.size() > kSpecificationLimit) {
    throw foundation::FormatError(QStringLiteral("The browser task request is too long."));
  }
  const QList<Json> evidence = tabEvidence.mid(0, kEvidencePages);
  // Shares 32,000 characters among the pages, at most 6,000 each: 8 pages get 4,000 and 4 pages
  // stop at 6,000. The zero case avoids a division by zero.
  const qsizetype perEntry = evidence.isEmpty() ? 0 : std::min<qsizetype>(6000, 32000 / evidence.size());

  Json files = Json::array();
  files.push_back(file(kSpecificationFile, specification));
  files.push_back(file(kResultsFile, foundation::dumpJson(actionSummary(context))));
  files.push_back(file(kSpecificationFile, foundation::dumpJson(planState(context))));
  for (qsizetype i = 0; i < context.userClarifications.size(); ++i) {
    append(files, evidenceChunks(Json::object({{"userClarification", i + 1}}), kSpecificationFile,
                                 context.userClarifications.at(i), 1600));
  }
  append(files, validationContextFiles(context.hostValidationFeedback, allowedUrls, observedSourceUrls));
  // resultIndex is the position in the full list: of 10 results, 7, 8 and 9 are sent. These carry
  // up to 5,000 characters, against 180 in the action summary.
  for (qsizetype i = std::max<qsizetype>(0, context.results.size() - 3); i < context.results.size(); ++i) {
    append(files,
           evidenceChunks(Json::object({{"resultIndex", i}}), kResultsFile, context.results.at(i), 5000));
  }
  append(files, catalogFiles());
  QList<Json> shopping;
  QList<qsizetype> shoppingBudgets;
  for (const Json& entry : evidence) {
    shopping.append(shoppingEvidence(member(entry, "shopping")));
    // The page's shopping facts are paid for out of its text. With a share of 4,000, facts of 900
    // characters leave 3,100 for the text; facts of 5,000 are held to 2,000.
    shoppingBudgets.append(
        shopping.back().empty() ? 0 : std::min({jsonLength(shopping.back()), perEntry / 2, qsizetype(2000)}));
  }
  const auto metadata = [](const Json& entry) {
    Json about = Json::object();
    about["url"] = foundation::jsonString(cut(textOf(member(entry, "url")), 2048));
    about["title"] = foundation::jsonString(cut(textOf(member(entry, "title")), 160));
    return about;
  };
  for (qsizetype i = 0; i < evidence.size(); ++i) {
    append(files,
           evidenceChunks(metadata(evidence.at(i)), kTabEvidenceFile, textOf(member(evidence.at(i), "text")),
                          perEntry - shoppingBudgets.at(i), member(evidence.at(i), "textTruncated") == true));
  }
  // A second pass, so the texts of all pages come before shopping facts. url and title are
  // repeated to tie the facts to their page.
  for (qsizetype i = 0; i < evidence.size(); ++i) {
    if (shopping.at(i).empty()) {
      continue;
    }
    Json about = metadata(evidence.at(i));
    about["evidenceKind"] = "Observed product and offer details";
    // The facts travel as JSON inside a text field, so a cut can end in the middle of an entry;
    // textTruncated then marks it.
    append(files, evidenceChunks(about, kTabEvidenceFile, foundation::dumpJson(shopping.at(i)),
                                 shoppingBudgets.at(i)));
  }

  Json request = Json::object();
  request["override_history"] = true;
  request["historyForApi"] = Json::array();
  request["page_content"] = foundation::jsonString(foundation::dumpJson(page));
  request["tab_title"] = "Browser observation";
  request["attached_files"] = files;
  return request;
}

}  // namespace varnel::agent
