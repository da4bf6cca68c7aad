#pragma once

#include "foundation/file_names.h"
#include "varnel_core/download_request.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace varnel::services {

// The stateless rules around a download: safe file names, the MIME type a name implies, the name a
// server gives, the folder a download goes to, the Referer it carries and which links are downloads.
// The download manager and its callers share them; none touches the list of downloads. Texts are
// measured in UTF-16 code units; paths are Linux paths joined by "/".
class DownloadRules {
 public:
  // The longest file name the rules hand out, in code units and in UTF-8 bytes.
  static constexpr qsizetype kMaxNameUnits = foundation::kMaxFileNameUnits;
  static constexpr qsizetype kMaxNameBytes = foundation::kMaxFileNameBytes;

  // foundation::safeFileName: the one rule for every name a download is written under, the web
  // engine's own downloads included.
  static QString sanitizeFileName(const QString& name);
  // The name a new download starts with: the suggested name, else the URL's last segment, else
  // "download_<milliseconds>" with the extension of the request's MIME type.
  static QString resolveFileName(const DownloadRequest& request);
  // The decoded last path segment of a URL, or none.
  static std::optional<QString> fileNameFromUrl(const QString& url);
  // ".pdf" for "application/pdf" and a few more exact types; "" otherwise.
  static QString extensionForMime(const std::optional<QString>& mime);
  // The type a file name or URL implies by its ending; "application/octet-stream" when unknown.
  static QString detectMimeType(const QString& nameOrUrl);
  // The file name of a Content-Disposition value as the server sent it, or none (ContentDisposition
  // says how it is read). The result is a server's choice: sanitise it before using it as a name.
  static std::optional<QString> fileNameFromContentDisposition(const std::optional<QByteArray>& value);

  // The folder to save into, created when missing: an absolute folder setting as it is (regular
  // downloads only), otherwise a folder named after the setting, or "Private", under the user's
  // Downloads folder (Documents when there is none). Raises DownloadFileError when that fails.
  static QCoro::Task<QString> resolveDirectory(QString folder, bool isPrivate = false);
  // The setting with separators and characters no folder name should have removed; "Downloads" when
  // nothing is left.
  static QString sanitizeFolderName(const QString& folder);
  // The user's Downloads folder, else Documents. Raises DownloadFileError when the desktop has neither.
  static QString platformDefaultRoot();
  static bool isAbsolutePath(const QString& path);

  // What a download request sends as Referer: the page without its fragment on the same origin, the
  // page's origin elsewhere, and nothing from https to http or from a page with user information.
  static std::optional<QString> downloadReferrer(const QString& pageUrl, const QString& downloadUrl);
  static bool supportsScheme(const QString& url);
  static bool isHttpsUrl(const QString& url);
  // The host as the address field shows it (foundation::shownHost), or the text itself when it is not a URL.
  static QString domainOf(const QString& url);
  // Whether opening the link should start a download rather than load a page.
  static bool shouldInterceptNavigation(const QString& url);

  // Whether a name the user typed may become a file's new name.
  static bool validRename(const QString& name);
};

}  // namespace varnel::services
