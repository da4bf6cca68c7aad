/*
 * Reduces web addresses to comparable forms, so that what a model cites or wants to open can be
 * matched with what the task has seen. Free text goes through urlRuns, cleaned and then
 * PrivacyRedactor; single addresses go through sourceKey or destinationKey. Citations compare
 * redacted forms, while knownDestination tries stricter forms first and hands back the allowed
 * spelling. NavigationPolicy::webUri gates each key.
 */
#include "varnel/agent/planner_links.h"

#include "foundation/regex.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/security/privacy_redactor.h"

namespace varnel::agent::planner_links {

namespace {

using browser::NavigationPolicy;
using security::PrivacyRedactor;

constexpr qsizetype kMaxUrlLength = 2048;

bool hasQueryOrFragment(const QString& url) { return url.contains(u'?') || url.contains(u'#'); }

// Trailing punctuation belongs to the sentence, and a closing bracket without its opening partner to
// the text around the address, unless the address itself opened it.
QString cleaned(QString url, bool insideMarkdownLink) {
  while (!url.isEmpty()) {
    const QChar last = url.back();
    if (QStringView(u".;,!?").contains(last)) {
      // After a "?" or "#" such a mark may be part of the address, so it stays unless a Markdown
      // link's closing parenthesis is still to be removed.
      if (!insideMarkdownLink && hasQueryOrFragment(url)) {
        break;
      }
      url.chop(1);
      continue;
    }
    const QChar opening = last == u')' ? u'(' : last == u']' ? u'[' : last == u'}' ? u'{' : QChar();
    if (opening.isNull() || url.count(opening) >= url.count(last)) {
      break;
    }
    url.chop(1);
    if (last == u')') {
      // For a link ending in "?q=a.)." the last "." and the ")" go, and clearing the flag here
      // keeps the "." of the query.
      insideMarkdownLink = false;
    }
  }
  return url;
}

}  // namespace

std::optional<QString> sourceKey(const QString& text) {
  if (text.size() > kMaxUrlLength || !NavigationPolicy::webUri(text)) {
    return std::nullopt;
  }
  return PrivacyRedactor::url(text);
}

QStringList sourceKeys(const QStringList& urls) {
  QStringList keys;
  for (const QString& url : urls) {
    const std::optional<QString> key = sourceKey(url);
    if (key && !keys.contains(*key)) {
      keys.append(*key);
    }
  }
  return keys;
}

std::vector<foundation::RegexMatch> urlRuns(const QString& text) {
  static const foundation::Regex kUrl(QStringLiteral("https?://[^\\s<>\"`]+"), u"gi");
  return kUrl.matchAll(text);
}

QStringList textSources(const QString& text) {
  QStringList sources;
  for (const foundation::RegexMatch& match : urlRuns(text)) {
    const QString found = match.captured();
    const bool afterParenthesis = match.start() > 0 && text.at(match.start() - 1) == u'(';
    const QString url = cleaned(found, afterParenthesis && found.count(u')') > found.count(u'('));
    if (url.size() <= kMaxUrlLength && NavigationPolicy::webUri(url)) {
      const QString key = PrivacyRedactor::url(url);
      if (!sources.contains(key)) {
        sources.append(key);
      }
    }
  }
  return sources;
}

std::optional<QString> destinationKey(const QString& url) {
  if (!NavigationPolicy::webUri(url)) {
    return std::nullopt;
  }
  QString key = url;
  if (key.endsWith(u'#')) {
    key.chop(1);
  }
  const qsizetype mark = key.indexOf(u'?');
  // "/a?" becomes "/a" and "/a?#top" becomes "/a#top"; a query with content is left as it is.
  if (mark >= 0 && (mark + 1 == key.size() || key.at(mark + 1) == u'#')) {
    key.remove(mark, 1);
  }
  return key;
}

std::optional<QString> knownDestination(const QString& url, const QStringList& allowedUrls) {
  const std::optional<QString> key = destinationKey(url);
  if (!key) {
    return std::nullopt;
  }
  if (allowedUrls.contains(url)) {
    return url;
  }
  // This pass covers the whole list before the looser one starts, so a near match late in the list
  // beats a redacted match early in it.
  for (const QString& allowed : allowedUrls) {
    if (destinationKey(allowed) == key) {
      return allowed;
    }
  }
  // Several allowed addresses may share one redacted form; the first in the list wins.
  const QString redacted = PrivacyRedactor::url(url);
  for (const QString& allowed : allowedUrls) {
    if (NavigationPolicy::webUri(allowed) && PrivacyRedactor::url(allowed) == redacted) {
      return allowed;
    }
  }
  return std::nullopt;
}

}  // namespace varnel::agent::planner_links
