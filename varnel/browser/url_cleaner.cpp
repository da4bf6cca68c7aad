#include "varnel/browser/url_cleaner.h"

#include "foundation/clock.h"
#include "foundation/readable_address.h"
#include "foundation/readable_time.h"
#include "foundation/url.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QHostAddress>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace varnel::browser {
namespace {

using namespace std::chrono_literals;

struct SearchHost {
  QString fragment;  // contained anywhere in the lower-case host
  QString parameter;
  QString label;
};

// The maker's own domain: the cloud's API host without its first label ("api."), or the host itself
// when it is an address or a name of two labels.
QString olvekDomain(const QString& cloudHost) {
  if (!QHostAddress(cloudHost).isNull() || cloudHost.count(QLatin1Char('.')) < 2) return cloudHost;
  return cloudHost.section(QLatin1Char('.'), 1);
}

// Checked in order; the first row whose fragment the host contains decides, even when its parameter
// is missing. Fragments ending in "." match every country domain of the engine. The Olvek rows follow
// the cloud origin.
std::array<SearchHost, 12> searchHosts() {
  const QString cloudHost = foundation::urlHost(services::olvekCloudOrigin());
  return {{
      {cloudHost, QStringLiteral("q"), QStringLiteral("Olvek")},
      {olvekDomain(cloudHost), QStringLiteral("q"), QStringLiteral("Olvek")},
      {QStringLiteral("google."), QStringLiteral("q"), QStringLiteral("Google")},
      {QStringLiteral("bing.com"), QStringLiteral("q"), QStringLiteral("Bing")},
      {QStringLiteral("duckduckgo.com"), QStringLiteral("q"), QStringLiteral("DuckDuckGo")},
      {QStringLiteral("search.yahoo."), QStringLiteral("p"), QStringLiteral("Yahoo")},
      {QStringLiteral("ecosia.org"), QStringLiteral("q"), QStringLiteral("Ecosia")},
      {QStringLiteral("startpage.com"), QStringLiteral("query"), QStringLiteral("Startpage")},
      {QStringLiteral("search.brave.com"), QStringLiteral("q"), QStringLiteral("Brave")},
      {QStringLiteral("baidu.com"), QStringLiteral("wd"), QStringLiteral("Baidu")},
      {QStringLiteral("yandex."), QStringLiteral("text"), QStringLiteral("Yandex")},
      {QStringLiteral("qwant.com"), QStringLiteral("q"), QStringLiteral("Qwant")},
  }};
}

// Tracking and redirect parameters, matched exactly and case-sensitively on decoded names.
const QSet<QString>& trackingParameters() {
  static const QSet<QString> names = {
      "utm_source",  "utm_medium",  "utm_campaign", "utm_term",     "utm_content", "utm_id",      "utm_name",
      "utm_reader",  "utm_brand",   "utm_social",   "gclid",        "gclsrc",      "dclid",       "gbraid",
      "wbraid",      "fbclid",      "msclkid",      "twclid",       "ttclid",      "yclid",       "igshid",
      "mc_eid",      "mc_cid",      "mkt_tok",      "_hsenc",       "_hsmi",       "vero_id",     "vero_conv",
      "oly_anon_id", "oly_enc_id",  "wickedid",     "s_cid",        "cmpid",       "campaign_id", "adgroupid",
      "adid",        "affid",       "aff_id",       "affiliate_id", "afftrack",    "clickid",     "click_id",
      "irclickid",   "irgwc",       "ranMID",       "ranEAID",      "ranSiteID",   "siteID",      "icid",
      "cid",         "sourceid",    "partner",      "referrer",     "si",          "spm",         "scm",
      "trk",         "trkCampaign", "sc_cid",       "pageId",       "at_medium",   "at_campaign", "at_source",
      "at_creation", "redirect",    "redirect_uri", "redirect_url", "return_url",  "return_to",   "next",
      "continued",   "r",           "share_url",    "shared_from"};
  return names;
}

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr qsizetype kMaxTitleLength = 140;
constexpr qsizetype kMaxTokenLength = 40;
constexpr qsizetype kMaxQueryLength = 80;

// The query as a map: a later repeat of a name replaces the value but keeps the first position; a
// pair with an empty name is ignored.
QList<std::pair<QString, QString>> queryParameters(const QUrl& url) {
  QList<std::pair<QString, QString>> map;
  for (const auto& [name, value] : foundation::queryItems(url)) {
    if (name.isEmpty()) continue;
    auto it = std::find_if(map.begin(), map.end(), [&name](const auto& pair) { return pair.first == name; });
    if (it == map.end()) {
      map.append({name, value});
    } else {
      it->second = value;
    }
  }
  return map;
}

std::optional<QString> parameter(const QUrl& url, const QString& name) {
  const auto map = queryParameters(url);
  for (const auto& [key, value] : map) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Form encoding that keeps the URI-component characters - _ . ! ~ * ' ( ) and writes a space as "+".
QString formComponent(const QString& text) {
  return foundation::encodeUriComponent(text).replace(QStringLiteral("%20"), QStringLiteral("+"));
}

// The decoded, non-blank path segments.
QStringList pathSegments(const QUrl& url) {
  QStringList segments;
  for (const QString& raw : url.path(QUrl::FullyEncoded).split(u'/')) {
    const QString segment = foundation::decodeUriComponent(raw);
    if (!segment.trimmed().isEmpty()) segments << segment;
  }
  return segments;
}

bool isAsciiDigits(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() < '0' || c.unicode() > '9') return false;
  }
  return !text.isEmpty();
}

// Runs of "-", "_" and "+" become one space each.
QString spacedSlug(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool inRun = false;
  for (QChar c : text) {
    const bool separator = c == u'-' || c == u'_' || c == u'+';
    if (separator && !inRun) out += u' ';
    if (!separator) out += c;
    inRun = separator;
  }
  return out.trimmed();
}

bool isAsciiWordCharacter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

QString asciiLower(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
  }
  return out;
}

// The typical titles of browser error pages: "ERR_…", "Error …", "Webpage not available", "This site can't…".
bool looksLikeErrorPage(const QString& title) {
  const QString lower = asciiLower(title);
  if (lower.startsWith(u"err_") || lower.startsWith(u"webpage not available") ||
      lower.startsWith(u"this site can")) {
    return true;
  }
  return lower.startsWith(u"error") && (lower.size() == 5 || !isAsciiWordCharacter(lower.at(5)));
}

bool hasControlCharacter(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() <= 0x1F) return true;
  }
  return false;
}

QTimeZone localZone() { return foundation::currentClock().timeZone(); }

// The local dates of a time and of now, and how many calendar days lie between them. Counting dates
// rather than 24-hour steps keeps "Yesterday" right on the days daylight saving shortens or lengthens.
struct CalendarDays {
  QDate date;
  QDate today;
  qint64 back = 0;
};

CalendarDays calendarDays(const foundation::Time& time, const foundation::Time& now) {
  const QTimeZone zone = localZone();
  CalendarDays days{time.localDate(zone), now.localDate(zone)};
  days.back = foundation::daysBetween(days.date, days.today);
  return days;
}

// Rows call several of these per address: each public function parses its address once.
std::optional<QUrl> parse(const QString& url) {
  return url.isEmpty() ? std::nullopt : foundation::parseUrl(url);
}

QString hostOf(const std::optional<QUrl>& parsed) {
  return parsed ? foundation::shownHost(*parsed) : QString();
}

// Decoded text as the address field shows it: the letters of everyday scripts read as themselves, and
// whatever could mislead (direction controls, look-alikes of "/", "." and the other delimiters) stays
// escaped. Printable ASCII reads as itself, as in the decoded segment.
QString asAddressShowsIt(const QString& decoded) {
  static const QByteArray printableAscii = [] {
    QByteArray characters;
    for (char c = 0x20; c < 0x7F; ++c) characters += c;
    return characters;
  }();
  return foundation::readableLetters(QString::fromLatin1(QUrl::toPercentEncoding(decoded, printableAscii)));
}

QString labelOf(const std::optional<QUrl>& parsed) {
  const QString fallback = hostOf(parsed);
  if (!parsed) return fallback;
  const QStringList segments = pathSegments(*parsed);
  if (segments.isEmpty()) return fallback;
  const std::optional<QString> decoded = foundation::decodeUriComponentStrict(segments.last());
  if (!decoded) return fallback;
  QString label = spacedSlug(asAddressShowsIt(*decoded));
  if (label.size() < 3 || label.size() > 70 || isAsciiDigits(label) || label.contains(u'.')) return fallback;
  label[0] = label.at(0).toUpper();
  return label;
}

std::optional<QString> searchLabelOf(const std::optional<QUrl>& parsed) {
  if (!parsed) return std::nullopt;
  const QString name = foundation::urlHost(*parsed);
  if (name.isEmpty()) return std::nullopt;
  for (const SearchHost& row : searchHosts()) {
    if (!name.contains(row.fragment)) continue;
    const QString query = parameter(*parsed, row.parameter).value_or(QString()).trimmed();
    if (query.isEmpty()) return std::nullopt;
    const QString shown = query.size() > kMaxQueryLength ? query.left(kMaxQueryLength) + u'…' : query;
    return shown + QStringLiteral(" — ") + row.label + QStringLiteral(" Search");
  }
  return std::nullopt;
}

// The display form of `url`, whose parse is `parsed`.
QString displayOf(const QString& url, std::optional<QUrl> parsed) {
  if (url.isEmpty()) return {};
  if (!parsed) return url;
  const auto parameters = queryParameters(*parsed);
  if (parameters.isEmpty()) return url;
  QStringList kept;
  for (const auto& [name, value] : parameters) {
    if (!trackingParameters().contains(name)) kept << formComponent(name) + u'=' + formComponent(value);
  }
  if (kept.size() == parameters.size()) return url;
  // With every parameter gone the "?" goes too, so a page reached through a tracking link counts as the
  // same page as the plain address.
  parsed->setQuery(kept.isEmpty() ? QString() : kept.join(u'&'), QUrl::StrictMode);
  return foundation::normalizedUrlText(*parsed);
}

// The web engine titles a page without a title of its own by its address written for reading: without
// "http://", escapes decoded and the host in its own script ("bıtwarden.com" for xn--btwarden-tkb.com).
// Such a title tells nothing the address does not, and would show a look-alike host as the name it imitates.
bool repeatsAddress(const QString& title, const std::optional<QUrl>& parsed) {
  if (!parsed) return false;
  const QString spelled =
      foundation::encodedAddress(parsed->scheme() + QStringLiteral("://") + title.trimmed());
  return foundation::sameAddress(spelled, foundation::encodedUrlText(*parsed));
}

}  // namespace

QString UrlCleaner::host(const QString& url) { return hostOf(parse(url)); }

QString UrlCleaner::subtitle(const QString& url) {
  const QString name = host(url);
  if (!name.isEmpty()) return name;
  if (url.startsWith(u"file:")) return QStringLiteral("Local file");
  if (url.startsWith(u"data:")) return QStringLiteral("Inline content");
  if (!url.isEmpty()) return url;
  return QStringLiteral("Unknown page");
}

QString UrlCleaner::labelFromUrl(const QString& url) { return labelOf(parse(url)); }

std::optional<QString> UrlCleaner::searchQueryLabel(const QString& url) { return searchLabelOf(parse(url)); }

bool UrlCleaner::isUnusableTitle(const std::optional<QString>& title) {
  if (!title) return true;
  const QString trimmed = title->trimmed();
  if (trimmed.isEmpty() || trimmed.size() > kMaxTitleLength) return true;
  const QString lower = trimmed.toLower();
  if (lower == u"redirect" || lower == u"redirecting" || lower == u"untitled" || lower == u"about:blank" ||
      lower == u"new tab") {
    return true;
  }
  if (trimmed.contains(u"://")) return true;
  if (!trimmed.contains(u' ') && trimmed.size() > kMaxTokenLength) return true;
  return looksLikeErrorPage(trimmed);
}

QString UrlCleaner::historyTitle(const std::optional<QString>& title, const QString& url) {
  const std::optional<QUrl> parsed = parse(url);
  if (!isUnusableTitle(title) && !repeatsAddress(*title, parsed)) return title->trimmed();
  if (std::optional<QString> label = searchLabelOf(parsed)) return *label;
  const QString label = labelOf(parsed);
  return label.isEmpty() ? hostOf(parsed) : label;
}

QString UrlCleaner::bookmarkTitle(const std::optional<QString>& title, const QString& url) {
  const std::optional<QUrl> parsed = parse(url);
  if (!isUnusableTitle(title) && !repeatsAddress(*title, parsed)) return title->trimmed();
  if (std::optional<QString> label = searchLabelOf(parsed)) return *label;
  if (QString label = labelOf(parsed); !label.isEmpty()) return label;
  if (QString name = hostOf(parsed); !name.isEmpty()) return name;
  return url.isEmpty() ? QStringLiteral("Untitled") : url;
}

QString UrlCleaner::forDisplay(const QString& url) { return displayOf(url, parse(url)); }

bool UrlCleaner::samePage(const QString& a, const QString& b) {
  if (a == b) return true;
  const std::optional<QUrl> first = foundation::parseUrl(a);
  const std::optional<QUrl> second = foundation::parseUrl(b);
  if (!first || !second) return false;
  return hostOf(first) == hostOf(second) &&
         first->path(QUrl::FullyEncoded) == second->path(QUrl::FullyEncoded) &&
         displayOf(a, first) == displayOf(b, second);
}

QString UrlCleaner::decodeFileName(const QString& name) {
  if (!name.contains(u'%')) return name;
  const std::optional<QString> decoded = foundation::decodeUriComponentStrict(name);
  if (!decoded || hasControlCharacter(*decoded)) return name;
  return *decoded;
}

QString UrlCleaner::clockTime(const foundation::Time& time) {
  return foundation::readableTime(time, foundation::currentClock()).timeOfDay;
}

QString UrlCleaner::dayGroup(const foundation::Time& time) {
  const CalendarDays days = calendarDays(time, foundation::Time::now());
  if (days.back == 0) return QStringLiteral("Today");
  if (days.back == 1) return QStringLiteral("Yesterday");
  if (days.back == 2) return QStringLiteral("Two days ago");
  const QString label = QString::number(days.date.day()) + u' ' + month(days.date.month());
  return days.date.year() == days.today.year() ? label : label + u' ' + QString::number(days.date.year());
}

QString UrlCleaner::relativeTime(const foundation::Time& time) {
  const foundation::Time now = foundation::Time::now();
  const std::chrono::microseconds elapsed = now - time;
  if (elapsed < 45s) return QStringLiteral("Just now");
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
  // From 45 seconds on the count is at least one minute.
  if (minutes < 60) return QString::number(std::max<qint64>(minutes, 1)) + QStringLiteral(" min ago");
  const CalendarDays days = calendarDays(time, now);
  // A day that daylight saving lengthens can hold a 24th hour, which still reads in hours.
  if (days.back == 0) {
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(elapsed).count();
    return QString::number(hours) + QStringLiteral(" h ago");
  }
  if (days.back == 1) return QStringLiteral("Yesterday");
  if (days.back < 7) return QString::number(days.back) + QStringLiteral(" days ago");
  return QString::number(days.date.day()) + u' ' + month(days.date.month());
}

QString UrlCleaner::relativeTimeWithPrefix(const foundation::Time& time) {
  const QString relative = relativeTime(time);
  if (relative == u"Just now") return QStringLiteral("Saved just now");
  return QStringLiteral("Saved ") + relative;
}

QString UrlCleaner::month(int month) {
  return QString::fromLatin1(kMonths.at(static_cast<std::size_t>(std::clamp(month, 1, 12) - 1)));
}

}  // namespace varnel::browser
