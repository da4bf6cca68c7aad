/*
 * Works out what submitted omnibox text leads to, without performing any of it. Both plan and
 * refusal classify the text afresh: plan gives a request for an address or a search, refusal gives
 * a sentence for what will not be opened, and text with two readings gets neither. The plan tests
 * neither the assistant prefix nor whether a tab may load the address, so one address can have
 * both a plan and a refusal.
 */
#include "varnel/browser/omnibox_submit.h"

#include "foundation/start_address.h"
#include "foundation/url.h"
#include "varnel/browser/browser_state.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/omnibox_classifier.h"
#include "varnel/browser/search_engine_registry.h"

namespace varnel::browser {

std::optional<QString> OmniboxSubmit::assistantQuestion(const QString& text) {
  const QString trimmed = text.trimmed();
  if (!trimmed.startsWith(QStringLiteral("ask:"), Qt::CaseInsensitive)) return std::nullopt;
  // The prefix is 4 characters long: " Ask: why " gives "why", and a bare "ask:" gives an empty
  // question rather than none.
  return trimmed.mid(4).trimmed();
}

std::optional<NavigationRequest> OmniboxSubmit::plan(const QString& text, const SearchEngine& engine) {
  const OmniboxInput input = OmniboxClassifier::classify(text);
  switch (input.kind) {
    case OmniboxInputKind::empty:
    case OmniboxInputKind::path:
    case OmniboxInputKind::invalidAddress:
    case OmniboxInputKind::addressOrSearch:
    case OmniboxInputKind::pathOrSearch:
      return std::nullopt;
    case OmniboxInputKind::url:
      return NavigationRequest{input.url};
    case OmniboxInputKind::search:
      break;
  }
  return searchPlan(input.query, engine);
}

std::optional<QString> OmniboxSubmit::refusal(const QString& text) {
  // Tested before classifying, so a question to the assistant is never refused, whatever else its
  // text could be read as.
  if (assistantQuestion(text)) return std::nullopt;
  const OmniboxInput input = OmniboxClassifier::classify(text);
  switch (input.kind) {
    case OmniboxInputKind::path:
      return foundation::kWebAddressesOnly;
    case OmniboxInputKind::invalidAddress:
      return foundation::kInvalidWebAddress;
    case OmniboxInputKind::url:
      if (isNavigable(input.url)) break;
      return foundation::notOpenedSentence(input.url);
    case OmniboxInputKind::empty:
    case OmniboxInputKind::search:
    case OmniboxInputKind::addressOrSearch:
    case OmniboxInputKind::pathOrSearch:
      break;
  }
  return std::nullopt;
}

NavigationRequest OmniboxSubmit::searchPlan(const QString& query, const SearchEngine& engine) {
  NavigationRequest request;
  request.url = foundation::normalizedUrlText(engine.buildSearchUri(query));
  request.displayText = query;
  request.title = query + QStringLiteral(" — ") + engine.name;
  request.query = query;
  return request;
}

QString OmniboxSubmit::navigationTitle(const QString& url, const std::optional<QString>& title) {
  // A title that is given but empty is still used.
  if (title) return *title;
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  const QString host = parsed ? foundation::shownHost(*parsed) : QString();
  // An address that does not parse, or has no host, is shown whole.
  return host.isEmpty() ? url : host;
}

bool OmniboxSubmit::isNavigable(const QString& url) {
  return BrowserState::isInternal(url) || NavigationPolicy::webUri(url).has_value();
}

QString OmniboxSubmit::searchRedirectTarget(const QString& internalUrl) {
  QString query;
  if (const std::optional<QUrl> parsed = foundation::parseUrl(internalUrl)) {
    // An unreadable address or a missing "q" leaves the query empty, and the search page address
    // is still built.
    query = foundation::queryValue(*parsed, QStringLiteral("q")).value_or(QString());
  }
  return foundation::normalizedUrlText(SearchEngineRegistry::olvek().buildSearchUri(query));
}

}  // namespace varnel::browser
