/*
 * Extracts news stories from RSS text with patterns instead of an XML parser. Each item is cut out
 * in turn and its fields are cleaned to plain text. An item becomes a story only if it has a
 * usable title and an accepted article link not seen before. The normalised link serves both as
 * the key for spotting duplicates and as the story's address, while a missing or refused picture
 * does not cost the story its place.
 */
#include "varnel/services/news_feed_parser.h"

#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/browser/navigation_policy.h"

#include <QRegularExpression>
#include <QSet>

namespace varnel::services {

namespace {

QString field(const QString& item, const QString& name) {
  const QString escaped = QRegularExpression::escape(name);
  // Attributes need a blank after the name, so a longer element name that merely begins with
  // `name` does not match. The shortest content up to the first closing tag is taken, and an
  // absent element gives empty text.
  const foundation::Regex pattern(QStringLiteral("<") + escaped +
                                  QStringLiteral("(?:\\s[^>]*)?>([\\s\\S]*?)</") + escaped +
                                  QStringLiteral(">"));
  const auto match = pattern.match(item);
  return match ? NewsFeedParser::cleanText(match->captured(1)) : QString();
}

QString decodeReference(const foundation::RegexMatch& match) {
  const QString digits = match.captured(1);
  bool ok = false;
  const qulonglong code =
      digits.startsWith(QLatin1Char('x')) ? digits.mid(1).toULongLong(&ok, 16) : digits.toULongLong(&ok, 10);
  // Zero, surrogates and values above 0x10FFFF are not usable characters; the empty result makes
  // such a reference vanish from the text. "&#x41;" arrives here as "x41" and gives "A".
  if (!ok || code < 1 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {};
  }
  const char32_t point = static_cast<char32_t>(code);
  return QString::fromUcs4(&point, 1);
}

}  // namespace

QString NewsFeedParser::cleanText(const QString& raw) {
  static const foundation::Regex tag(QStringLiteral("<[^>]*>"), u"g");
  static const foundation::Regex reference(QStringLiteral("&#(x[0-9a-fA-F]+|\\d+);"), u"g");
  static const foundation::Regex spaces(QStringLiteral("\\s+"), u"g");
  QString text = raw;
  // The CDATA markers must go before the tags: the tag pattern would otherwise match from
  // "<![CDATA[" to the first ">" and swallow the text between.
  text.remove(QStringLiteral("<![CDATA[")).remove(QStringLiteral("]]>"));
  text = tag.replace(text, QString());
  // Decoding after tag removal keeps an escaped "&lt;" as a visible character instead of the start
  // of a tag to strip.
  text = reference.replace(text, decodeReference);
  text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
      .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
      .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
      .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
      .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
      .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  // Comes last so that blanks from "&nbsp;" and numeric references are merged as well.
  return spaces.replace(text, QStringLiteral(" ")).trimmed();
}

QList<TrendingSearch> NewsFeedParser::parse(const QString& text) const {
  QList<TrendingSearch> stories;
  if (text.size() > kMaxTextLength || !text.contains(QStringLiteral("<rss"))) {
    return stories;
  }
  static const foundation::Regex itemPattern(QStringLiteral("<item(?:\\s[^>]*)?>([\\s\\S]*?)</item>"));
  QSet<QString> taken;
  qsizetype from = 0;
  // Rejected items count as examined too, which bounds the work on a long feed with few usable
  // items.
  for (int examined = 0; examined < kMaxItemsExamined && stories.size() < kMaxStories; ++examined) {
    const auto match = itemPattern.match(text, from);
    if (!match) {
      break;
    }
    // Moves on before any `continue`, or a rejected item would be matched again.
    from = match->end();
    const QString item = match->captured(1);
    const QString title = field(item, QStringLiteral("title"));
    if (title.isEmpty() || title.size() > kMaxTitleLength) {
      continue;
    }
    const auto key = articleKey(field(item, QStringLiteral("link")));
    if (!key || taken.contains(*key)) {
      continue;
    }
    taken.insert(*key);
    stories.append(
        TrendingSearch{title, title, pictureOf(item), field(item, QStringLiteral("pubDate")), *key});
  }
  return stories;
}

std::optional<QString> NewsFeedParser::articleKey(const QString& link) const {
  const auto url = browser::NavigationPolicy::webUri(link);
  if (!url || url->scheme() != QStringLiteral("https") ||
      !settings_.articleHosts.contains(foundation::urlHost(*url))) {
    return std::nullopt;
  }
  // Without the fragment, links to different places in one article share a key and count as
  // duplicates.
  return foundation::normalizedUrlText(url->adjusted(QUrl::RemoveFragment));
}

std::optional<QString> NewsFeedParser::pictureOf(const QString& item) const {
  static const foundation::Regex media(
      QStringLiteral("<media:(?:content|thumbnail)\\b[^>]*?\\burl\\s*=\\s*[\"']([^\"']*)[\"']"));
  const auto match = media.match(item);
  if (!match) {
    return std::nullopt;
  }
  // The attribute is still escaped, so "&amp;" between query parameters has to be decoded before
  // the URL is parsed.
  const auto url = foundation::parseUrl(cleanText(match->captured(1)));
  // An "https" address without an explicit port passes as 443; one with no known port compares
  // unequal and is refused.
  if (!url || url->scheme() != QStringLiteral("https") || !url->userInfo().isEmpty() ||
      foundation::effectivePort(*url) != 443 || foundation::urlHost(*url) != settings_.imageHost) {
    return std::nullopt;
  }
  return foundation::normalizedUrlText(*url);
}

}  // namespace varnel::services
