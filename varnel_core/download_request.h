#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace varnel {

// What started a download; the user's action is the only origin the system has.
enum class DownloadTrigger { userAction };

using DownloadHeaders = QMap<QString, QString>;

// What a caller hands the download manager to start one download.
struct DownloadRequest {
  // Given a URL, the session headers (such as cookies) to send to it, or none; called when following
  // a redirect. An empty function means the request has none.
  using SessionHeaders = std::function<QCoro::Task<std::optional<DownloadHeaders>>(const QString& url)>;
  // Receives the URL and the "set-cookie" values of each response that carries any; the transfer
  // waits for it. An empty function means nobody listens.
  using ResponseCookies = std::function<QCoro::Task<void>(const QString& url, const QStringList& setCookies)>;
  // Given the name the file will have once the server answered, and only when that name, the type the
  // server declares or the file's first bytes can run programs: whether it may be kept. The transfer
  // waits for it before writing anything; false cancels the download.
  using ConfirmRunnable = std::function<QCoro::Task<bool>(QString fileName)>;

  QString url{};
  DownloadTrigger trigger = DownloadTrigger::userAction;
  // Empty or blank when there is none; the download manager then derives a name.
  QString suggestedFileName{};
  std::optional<QString> mimeType{};
  std::optional<qint64> totalBytes{};
  std::optional<QString> userAgent{};
  DownloadHeaders headers{};
  SessionHeaders sessionHeaders{};
  ResponseCookies onResponseCookies{};
  // An empty function means nobody is asked.
  ConfirmRunnable confirmRunnable{};
  // The page the download started from; the Referer of redirected requests.
  std::optional<QString> pageUrl{};
  bool isPrivate = false;
  // The suggested name was shown to the user, who allowed the download under it: the server's
  // Content-Disposition name does not replace it.
  bool keepsFileName = false;
};

}  // namespace varnel
