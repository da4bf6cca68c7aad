/*
 * Decides names, MIME types, folders, the Referer and link interception for downloads, mostly by
 * working on strings. A name comes from the suggestion, then the URL, then the clock; a folder
 * comes from an absolute setting, then a cleaned name under the default root. Link interception
 * looks at path endings before query flags. The ending tables hold lower-case text, so the text is
 * lower-cased before it is compared with them.
 */
#include "varnel/services/download_rules.h"

#include "foundation/clock.h"
#include "foundation/file_names.h"
#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/services/content_disposition.h"
#include "varnel/services/download_errors.h"
#include "varnel/services/download_files.h"
#include "varnel_platform/known_folders.h"

#include <array>

namespace varnel::services {

namespace {

QString millisecondsName() {
  return QStringLiteral("download_") + QString::number(foundation::Time::now().millisecondsSinceEpoch());
}

struct MimeEnding {
  const char* extension;
  const char* type;
};

// Each ending has a single dot, at its start, so a text matches at most one row and the order is
// free. The array size must equal the number of rows: a spare row would hold null pointers, which
// compare as an empty ending and match.
constexpr std::array<MimeEnding, 44> kMimeTypes = {{
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".png", "image/png"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".svg", "image/svg+xml"},
    {".bmp", "image/bmp"},
    {".ico", "image/x-icon"},
    {".avif", "image/avif"},
    {".pdf", "application/pdf"},
    {".doc", "application/msword"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".xls", "application/vnd.ms-excel"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".ppt", "application/vnd.ms-powerpoint"},
    {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {".zip", "application/zip"},
    {".rar", "application/vnd.rar"},
    {".7z", "application/x-7z-compressed"},
    {".tar", "application/x-tar"},
    {".gz", "application/gzip"},
    {".bz2", "application/x-bzip2"},
    {".apk", "application/vnd.android.package-archive"},
    {".exe", "application/vnd.microsoft.portable-executable"},
    {".dmg", "application/x-apple-diskimage"},
    {".mp4", "video/mp4"},
    {".webm", "video/webm"},
    {".mkv", "video/x-matroska"},
    {".mov", "video/quicktime"},
    {".avi", "video/x-msvideo"},
    {".mp3", "audio/mpeg"},
    {".wav", "audio/wav"},
    {".ogg", "audio/ogg"},
    {".m4a", "audio/mp4"},
    {".flac", "audio/flac"},
    {".txt", "text/plain"},
    {".html", "text/html"},
    {".htm", "text/html"},
    {".css", "text/css"},
    {".js", "text/javascript"},
    {".json", "application/json"},
    {".csv", "text/csv"},
    {".xml", "application/xml"},
    {".epub", "application/epub+zip"},
}};

// The reverse direction has one row per type, which settles the choice where several endings share
// one: "image/jpeg" gives ".jpg", not ".jpeg".
constexpr std::array<MimeEnding, 9> kMimeExtensions = {{
    {".jpg", "image/jpeg"},
    {".png", "image/png"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".pdf", "application/pdf"},
    {".zip", "application/zip"},
    {".mp4", "video/mp4"},
    {".mp3", "audio/mpeg"},
    {".txt", "text/plain"},
}};

constexpr std::array<const char*, 21> kPageEndings = {
    ".html", ".htm", ".xhtml", ".php", ".asp", ".aspx", ".jsp", ".shtml", ".css", ".js",  ".mjs",
    ".svg",  ".txt", ".webp",  ".png", ".jpg", ".jpeg", ".gif", ".bmp",   ".ico", ".avif"};

constexpr std::array<const char*, 63> kDownloadEndings = {
    ".pdf",    ".doc",  ".docx", ".xls", ".xlsx", ".ppt",   ".pptx", ".odt",    ".ods",      ".odp", ".rtf",
    ".epub",   ".mobi", ".zip",  ".rar", ".7z",   ".tar",   ".gz",   ".bz2",    ".xz",       ".tgz", ".iso",
    ".dmg",    ".apk",  ".aab",  ".exe", ".msi",  ".deb",   ".rpm",  ".pkg",    ".appimage", ".jar", ".bat",
    ".cmd",    ".sh",   ".vbs",  ".ps1", ".mp3",  ".wav",   ".flac", ".m4a",    ".ogg",      ".aac", ".mp4",
    ".mkv",    ".avi",  ".mov",  ".wmv", ".flv",  ".webm",  ".csv",  ".json",   ".xml",      ".sql", ".db",
    ".sqlite", ".log",  ".ttf",  ".otf", ".woff", ".woff2", ".bin",  ".exe.md5"};

// The comparison is case-sensitive, so the text must already be in lower case.
template <std::size_t N>
bool endsWithAny(const QString& text, const std::array<const char*, N>& endings) {
  for (const char* ending : endings) {
    if (text.endsWith(QLatin1String(ending))) return true;
  }
  return false;
}

// QUrl keeps schemes in lower case, so exact comparison is enough.
bool isWebScheme(const QUrl& url) { return url.scheme() == u"http" || url.scheme() == u"https"; }

}  // namespace

QString DownloadRules::sanitizeFileName(const QString& name) { return foundation::safeFileName(name); }

QString DownloadRules::resolveFileName(const DownloadRequest& request) {
  // A suggestion of blanks counts as none. Both this name and the URL's are sanitised; the clock
  // name below needs no cleaning, being digits plus an ending from the table.
  if (!request.suggestedFileName.trimmed().isEmpty()) return sanitizeFileName(request.suggestedFileName);
  if (const auto fromUrl = fileNameFromUrl(request.url)) return sanitizeFileName(*fromUrl);
  return millisecondsName() + extensionForMime(request.mimeType);
}

std::optional<QString> DownloadRules::fileNameFromUrl(const QString& url) {
  const auto parsed = foundation::parseUrl(url);
  if (!parsed) return std::nullopt;
  const QString path = parsed->path(QUrl::FullyEncoded);
  // The path is split while still encoded, so an encoded slash does not separate segments:
  // "/files/a%2Fb.pdf" gives "a/b.pdf", not "b.pdf". The decoded segment can therefore hold a
  // slash, one reason resolveFileName sanitises the result.
  const QString segment = foundation::decodeUriComponent(path.mid(path.lastIndexOf(u'/') + 1));
  // An encoded "?" appears only after decoding, so it is cut here: "a%3Fb" becomes "a". Without
  // one, indexOf gives -1 and left(-1) keeps the whole text.
  const QString beforeQuery = segment.left(segment.indexOf(u'?'));
  // A path ending in "/" has an empty last segment and so gives no name.
  if (beforeQuery.isEmpty()) return std::nullopt;
  return browser::UrlCleaner::decodeFileName(beforeQuery);
}

QString DownloadRules::extensionForMime(const std::optional<QString>& mime) {
  if (!mime) return {};
  for (const MimeEnding& row : kMimeExtensions) {
    if (*mime == QLatin1String(row.type)) return QLatin1String(row.extension);
  }
  return {};
}

QString DownloadRules::detectMimeType(const QString& nameOrUrl) {
  QString text = nameOrUrl.toLower();
  // "Report.PDF?v=2" becomes "report.pdf" and gives "application/pdf"; without a "?", left(-1)
  // keeps everything.
  text = text.left(text.indexOf(u'?'));
  for (const MimeEnding& row : kMimeTypes) {
    if (text.endsWith(QLatin1String(row.extension))) return QLatin1String(row.type);
  }
  return QStringLiteral("application/octet-stream");
}

std::optional<QString> DownloadRules::fileNameFromContentDisposition(const std::optional<QByteArray>& value) {
  if (!value) return std::nullopt;
  return ContentDisposition::fileName(*value);
}

QCoro::Task<QString> DownloadRules::resolveDirectory(QString folder, bool isPrivate) {
  // Private downloads skip the folder setting altogether, even an absolute one.
  if (!isPrivate && !folder.trimmed().isEmpty() && isAbsolutePath(folder)) {
    try {
      DownloadFiles::makeFolder(folder);
      co_return folder;
    } catch (const DownloadFileError&) {
      // A folder that cannot be used falls back to one of that name under the default root.
    }
  }
  // An absolute setting that failed above loses its slashes here, so "/mnt/usb" becomes the folder
  // "mntusb" under the default root. An error from this point on reaches the caller.
  const QString target = DownloadFiles::join(
      platformDefaultRoot(), isPrivate ? QStringLiteral("Private") : sanitizeFolderName(folder));
  DownloadFiles::makeFolder(target);
  co_return target;
}

QString DownloadRules::sanitizeFolderName(const QString& folder) {
  static const QString kRemoved = QStringLiteral("\\/:*?\"<>|");
  QString name;
  for (const QChar c : folder) {
    if (!kRemoved.contains(c) && c.unicode() >= 0x20) name += c;
  }
  name = name.trimmed();
  // Only dots would name this folder or its parent, never a folder of its own.
  const bool onlyDots = std::all_of(name.begin(), name.end(), [](QChar c) { return c == u'.'; });
  // all_of is true for an empty range, so a name with nothing left takes this branch too: "..",
  // "///" and "" all give "Downloads".
  return onlyDots ? QStringLiteral("Downloads") : name;
}

QString DownloadRules::platformDefaultRoot() {
  const platform::KnownFolders& folders = platform::currentKnownFolders();
  if (auto downloads = folders.downloads()) return *downloads;
  if (auto documents = folders.documents()) return *documents;
  throw DownloadFileError(QStringLiteral("The desktop names no Downloads or Documents folder."));
}

bool DownloadRules::isAbsolutePath(const QString& path) { return path.startsWith(u'/'); }

std::optional<QString> DownloadRules::downloadReferrer(const QString& pageUrl, const QString& downloadUrl) {
  const auto page = foundation::parseUrl(pageUrl);
  const auto download = foundation::parseUrl(downloadUrl);
  if (!page || !download || !isWebScheme(*page) || !isWebScheme(*download)) return std::nullopt;
  // A page address with user information sends no Referer at all, not a trimmed one.
  if (page->host().isEmpty() || download->host().isEmpty() || !page->userInfo().isEmpty())
    return std::nullopt;
  if (page->scheme() == u"https" && download->scheme() != u"https") return std::nullopt;
  const auto origin = foundation::urlOrigin(*page);
  if (!origin) return std::nullopt;
  // On the same origin the path and query are kept: a page at "/p?q=1#top" sends "/p?q=1". A
  // download without an origin compares unequal and gets the origin only.
  if (origin == foundation::urlOrigin(*download))
    return page->toString(QUrl::RemoveFragment | QUrl::FullyEncoded);
  return *origin + u'/';
}

bool DownloadRules::supportsScheme(const QString& url) {
  const QString lower = url.toLower();
  return lower.startsWith(QStringLiteral("http://")) || lower.startsWith(QStringLiteral("https://"));
}

bool DownloadRules::isHttpsUrl(const QString& url) {
  return url.toLower().startsWith(QStringLiteral("https://"));
}

QString DownloadRules::domainOf(const QString& url) {
  const auto parsed = foundation::parseUrl(url);
  return parsed ? foundation::shownHost(*parsed) : url;
}

bool DownloadRules::shouldInterceptNavigation(const QString& url) {
  const QString lower = url.toLower();
  if (lower.startsWith(QStringLiteral("blob:")) || lower.startsWith(QStringLiteral("data:")) ||
      !supportsScheme(url)) {
    return false;
  }
  const auto parsed = foundation::parseUrl(url);
  if (!parsed) return false;
  // The path excludes the query, so "/a.PDF?x=1" is tested as "/a.pdf".
  const QString path = parsed->path(QUrl::FullyEncoded).toLower();
  // Page endings win over the query flags below: "/a.html?download=1" loads as a page.
  if (endsWithAny(path, kPageEndings)) return false;
  if (endsWithAny(path, kDownloadEndings)) return true;
  const auto value = [&parsed](const char* name) {
    return foundation::queryValue(*parsed, QLatin1String(name));
  };
  const auto download = value("download");
  const auto disposition = value("response-content-disposition");
  // An absent parameter compares unequal to each text. Values must match exactly, except the
  // disposition, which needs only the prefix in whatever case; "/get?id=7&dl=1" is a download.
  return value("export") == QStringLiteral("download") ||
         (disposition && disposition->toLower().startsWith(QStringLiteral("attachment"))) ||
         (download && (*download == QStringLiteral("true") || *download == QStringLiteral("1") ||
                       *download == QStringLiteral("yes"))) ||
         value("action") == QStringLiteral("download") || value("dl") == QStringLiteral("1");
}

// Refuses a bad name instead of repairing it, so the user's text is either taken as typed or
// rejected.
bool DownloadRules::validRename(const QString& name) {
  static const QString kForbidden = QStringLiteral("<>:\"/\\|?*");
  // Windows device names are reserved with or without an extension, in either case: "con.txt" and
  // "LPT1" are refused, "console.txt" and "COM10" pass.
  static const foundation::Regex kDeviceName(
      QStringLiteral("^(?:CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(?:\\..*)?$"), u"i");
  if (name.isEmpty() || name == u"." || name == u".." || name.endsWith(u'.')) return false;
  for (const QChar c : name) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || kForbidden.contains(c)) return false;
  }
  // The limit counts UTF-8 bytes, as Linux file systems commonly do: 128 letters "é" make 256
  // bytes and are refused.
  return !kDeviceName.test(name) && name.toUtf8().size() <= 255;
}

}  // namespace varnel::services
