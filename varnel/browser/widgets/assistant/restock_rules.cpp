/*
 * Holds the decisions behind the restock reminder as functions without state: whether an answer
 * gets the offer, which pages the form lists and which error stands under a field. A message's
 * sources become choices, and restockSheetPages() then filters and merges them for the form.
 */
#include "varnel/browser/widgets/assistant/restock_rules.h"

#include "varnel/browser/navigation_policy.h"

namespace varnel::browser {

bool offersRestockReminder(const AIMessage& message, bool privateConversation) {
  if (privateConversation || message.content.isEmpty()) return false;
  // A message without task progress passes; one whose task is still unfinished gets no offer yet.
  if (message.taskProgress && message.taskProgress->isUnfinished()) return false;
  return agent::RestockReminderRequest::shouldOffer(message.content);
}

QList<agent::RestockPageChoice> restockPageChoices(const AIMessage& message) {
  QList<agent::RestockPageChoice> choices;
  for (const AISource& source : message.sources.value_or(QList<AISource>{}))
    choices.append({source.title, source.url});
  return choices;
}

QList<agent::RestockPageChoice> restockSheetPages(const QList<agent::RestockPageChoice>& choices) {
  QList<agent::RestockPageChoice> pages;
  for (const agent::RestockPageChoice& choice : choices) {
    // An address with surrounding spaces is dropped, not trimmed.
    if (choice.url.size() > agent::RestockReminderRequest::kMaxUrlLength ||
        choice.url != choice.url.trimmed() || !NavigationPolicy::webUri(choice.url))
      continue;
    // Pages a "A", b "B", a "C" become a "C", b "B": the repeat renames the first entry and keeps
    // its place.
    const auto same =
        std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.url == choice.url; });
    if (same == pages.end()) {
      pages.append(choice);
    } else {
      same->title = choice.title;
    }
  }
  return pages;
}

std::optional<QString> restockProductError(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("Enter the product and variant you want.");
  // The message spells out the limit, so it has to be kept in step with kMaxTitleLength.
  if (trimmed.size() > agent::RestockReminderRequest::kMaxTitleLength)
    return QStringLiteral("Shorten the product name to 160 characters.");
  return std::nullopt;
}

std::optional<QString> restockUrlError(const QString& text) {
  if (agent::RestockReminderRequest::isProductPageUrl(text.trimmed())) return std::nullopt;
  return QStringLiteral("Enter a valid http or https product link.");
}

}  // namespace varnel::browser
