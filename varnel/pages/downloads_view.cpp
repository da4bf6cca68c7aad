/*
 * Splits one flat download list into what the page draws for a single privacy mode, search and
 * category. One pass drops the downloads of the other mode, records the rest and adds up their
 * bytes, then parts running transfers from finished ones. Just the finished ones go through the
 * category and search tests, which are plain prefix, suffix and substring checks on lower-cased
 * text. No state is kept between calls.
 */
#include "varnel/pages/downloads_view.h"

#include <initializer_list>

namespace varnel::pages {

namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> parts) {
  for (const char* part : parts) {
    if (text.contains(QLatin1String(part))) return true;
  }
  return false;
}

bool endsWithAny(const QString& text, std::initializer_list<const char*> ends) {
  for (const char* end : ends) {
    if (text.endsWith(QLatin1String(end))) return true;
  }
  return false;
}

// Either sign is enough: "notes.md" without a type counts, and so does a file without a suffix
// whose type is "text/plain".
bool isDocument(const QString& name, const QString& mime) {
  return containsAny(mime, {"pdf", "text", "document", "msword"}) ||
         endsWithAny(name, {".pdf", ".txt", ".doc", ".docx", ".md"});
}

bool isImage(const QString& name, const QString& mime) {
  return mime.startsWith(QLatin1String("image/")) ||
         endsWithAny(name, {".png", ".jpg", ".jpeg", ".webp", ".gif", ".svg"});
}

bool isMedia(const QString& name, const QString& mime) {
  return mime.startsWith(QLatin1String("video/")) || mime.startsWith(QLatin1String("audio/")) ||
         endsWithAny(name, {".mp4", ".mp3", ".mkv", ".wav", ".webm"});
}

bool isArchive(const QString& name, const QString& mime) {
  return containsAny(mime, {"zip", "tar", "compressed"}) ||
         endsWithAny(name, {".zip", ".rar", ".7z", ".tar", ".gz", ".apk"});
}

bool isRunning(DownloadStatus status) {
  return status == DownloadStatus::active || status == DownloadStatus::pending;
}

}  // namespace

bool DownloadsView::matchesCategory(const DownloadItem& item, const QString& category) {
  const QString name = item.fileName.toLower();
  // A missing type becomes an empty string, which matches no prefix or part, so the file name
  // alone decides.
  const QString mime = item.mimeType.value_or(QString()).toLower();
  if (category == u"Documents") return isDocument(name, mime);
  if (category == u"Images") return isImage(name, mime);
  if (category == u"Media") return isMedia(name, mime);
  if (category == u"Archives") return isArchive(name, mime);
  if (category == u"Other") {
    return !isDocument(name, mime) && !isImage(name, mime) && !isMedia(name, mime) && !isArchive(name, mime);
  }
  return true;
}

DownloadsView DownloadsView::of(const QList<DownloadItem>& downloads, bool privateView,
                                const QString& category, const QString& query) {
  DownloadsView view;
  const QString needle = query.trimmed().toLower();
  for (const DownloadItem& item : downloads) {
    if (item.isPrivate != privateView) continue;
    view.visible.append(item);
    // Added before the category and search tests, so the total stays the same while the user
    // filters.
    if (item.status == DownloadStatus::completed) view.totalBytes += item.bytesReceived;
    if (isRunning(item.status)) {
      view.active.append(item);
      continue;
    }
    if (!matchesCategory(item, category)) continue;
    // Name or address may match: the query " PDF " becomes "pdf" and finds "Report.PDF".
    if (!needle.isEmpty() && !item.fileName.toLower().contains(needle) &&
        !item.url.toLower().contains(needle)) {
      continue;
    }
    view.history.append(item);
  }
  return view;
}

}  // namespace varnel::pages
