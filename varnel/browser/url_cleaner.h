#pragma once

#include "foundation/time.h"

#include <QString>

#include <optional>

namespace varnel::browser {

// Turns stored addresses, page titles and times into what lists and sheets show. Every function is
// total: bad input gives a fallback text, never an error. Times are shown as local wall-clock times of
// the current clock's zone, and day labels compare calendar dates, so they stay right across
// daylight-saving changes.
class UrlCleaner {
 public:
  // The host as shown (foundation::shownHost); "" for an empty, unparsable or host-less address.
  static QString host(const QString& url);
  // The host, else "Local file", "Inline content", the address itself or "Unknown page".
  static QString subtitle(const QString& url);
  // A readable label from the last path segment (a slug such as "best-pasta_recipes"), else the host.
  static QString labelFromUrl(const QString& url);
  // "cats — Bing Search" for a search results page of a known engine; nothing otherwise.
  static std::optional<QString> searchQueryLabel(const QString& url);

  // Whether a page title is not worth showing or storing (empty, a placeholder, an address, an id or
  // an error page's title).
  static bool isUnusableTitle(const std::optional<QString>& title);
  // The title, else a label from the address (a search, the last path segment, the host as shown). A
  // title that only spells the page's own address, as the web engine titles a page without one, counts
  // as none.
  static QString historyTitle(const std::optional<QString>& title, const QString& url);
  static QString bookmarkTitle(const std::optional<QString>& title, const QString& url);

  // The address without tracking and redirect parameters; unchanged when it has none of them.
  static QString forDisplay(const QString& url);
  // Two visits of the same page: equal text, or equal host, path and display form, so visits that
  // differ only in tracking parameters count as one.
  static bool samePage(const QString& a, const QString& b);

  // A percent-encoded file name decoded for display. The result may hold "/", ".." or any other text a
  // server chose: it is never a path until the download manager's file-name sanitiser has cleaned it.
  static QString decodeFileName(const QString& name);

  // The time of day as the user's locale writes it, as everywhere else: "9:05 AM", "09:05".
  static QString clockTime(const foundation::Time& time);
  // "Today", "Yesterday", "Two days ago", "5 Mar" or, in another year, "5 Mar 2024".
  static QString dayGroup(const foundation::Time& time);
  // "Just now", "5 min ago", "3 h ago", "Yesterday", "3 days ago" or "5 Mar".
  static QString relativeTime(const foundation::Time& time);
  // "Saved just now", or "Saved " and the relative time.
  static QString relativeTimeWithPrefix(const foundation::Time& time);

 private:
  static QString month(int month);
};

}  // namespace varnel::browser
