/*
 * Turns the exceptions of a download into the one sentence the user reads. describeError handles
 * errors from anywhere in a download: it tries the known types in turn, the first match decides,
 * and an unknown type falls through to ownText, which filters the exception's own text.
 * describeClientFailure is the separate path for failures of the HTTP transfer and ends in a
 * general sentence for types it does not know. Both only read the exception and keep no state
 * between calls.
 */
#include "varnel/services/download_failures.h"

#include "foundation/http/http_error.h"
#include "foundation/regex.h"
#include "varnel/services/download_errors.h"
#include "varnel/services/download_files.h"
#include "varnel/services/download_texts.h"

#include <filesystem>

namespace varnel::services {

namespace {

using foundation::http::FailureKind;
using foundation::http::HttpError;

const QString kAccessDenied =
    QStringLiteral("VARNEL does not have access to that folder. Choose another one in Settings.");
const QString kCouldNotWrite =
    QStringLiteral("Could not write the file. Check that the folder still exists and has free space.");
const QString kNotCompleted = QStringLiteral("The download could not be completed.");

QString textOf(const std::exception& error) {
  if (const auto* user = dynamic_cast<const foundation::UserError*>(&error)) return user->message();
  return QString::fromUtf8(error.what());
}

// A failure nobody gave a sentence for shows its own text, unless that would show a path, a stack
// trace or a wall of text.
QString ownText(const std::exception& error) {
  // An exception's type name in front of its message ("FormatException: ") is not for the user; it
  // goes whole, never leaving half a word behind.
  static const foundation::Regex kLeadingKind(QStringLiteral("^[A-Za-z]*Exception: "));
  QString text = textOf(error);
  // "FormatException: bad header" becomes "bad header". The second branch handles text where the
  // marker comes later, and removes its first occurrence only; 11 is the length of "Exception: ".
  if (kLeadingKind.test(text)) {
    text = kLeadingKind.replace(text, QString());
  } else if (const qsizetype marker = text.indexOf(QStringLiteral("Exception: ")); marker >= 0) {
    text.remove(marker, 11);
  }
  text = text.trimmed();
  // Trimming comes first, so text of spaces alone counts as empty. One slash anywhere is enough to
  // reject the text: "HTTP/2 error" gives the general sentence too. Exactly 120 characters still
  // pass, 121 do not.
  if (text.isEmpty() || text.contains(u'/') || text.contains(u'\\') ||
      text.size() > DownloadFailures::kMaxShownErrorLength || text.contains(QStringLiteral("#0 "))) {
    return kNotCompleted;
  }
  return text;
}

// The empty-body text is matched by its beginning, so a message that adds details after it is
// still shown.
bool isShownHttpText(const QString& text) {
  return text == DownloadTexts::kTooManyRedirects || text == DownloadTexts::kInvalidRedirect ||
         text == DownloadTexts::kInsecureRedirect || text.startsWith(DownloadTexts::kEmptyBody);
}

}  // namespace

QString DownloadFailures::describeError(const std::exception& error) {
  if (dynamic_cast<const DownloadCancelledByUser*>(&error)) return DownloadTexts::kCancelled;
  if (const auto* unsupported = dynamic_cast<const UnsupportedDownloadError*>(&error)) {
    return unsupported->message().isEmpty() ? QStringLiteral("Downloads are not supported here.")
                                            : unsupported->message();
  }
  if (const auto* http = dynamic_cast<const DownloadHttpError*>(&error)) {
    // A message outside the short list is replaced, so technical wording from the HTTP side does
    // not reach the user.
    return isShownHttpText(http->message()) ? http->message() : DownloadTexts::kEndedEarly;
  }
  if (const auto* file = dynamic_cast<const DownloadFileError*>(&error)) {
    return file->accessDenied() ? kAccessDenied : kCouldNotWrite;
  }
  // The what() of this type can contain the paths involved, so only its error code chooses the
  // sentence.
  if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
    return DownloadFiles::deniesAccess(file->code()) ? kAccessDenied : kCouldNotWrite;
  }
  return ownText(error);
}

QString DownloadFailures::describeClientFailure(const std::exception& failure, bool sentCookie) {
  if (const auto* status = dynamic_cast<const DownloadStatusError*>(&failure)) {
    // Without a cookie the same status, say 302, falls through to "Server returned HTTP 302".
    if (sentCookie && status->status() >= 300 && status->status() <= 399) {
      return QStringLiteral(
          "This signed-in download redirected to another site. For your security, VARNEL did not forward "
          "your session there.");
    }
    return QStringLiteral("Server returned HTTP ") +
           (status->status() > 0 ? QString::number(status->status()) : QStringLiteral("?"));
  }
  if (const auto* http = dynamic_cast<const HttpError*>(&failure)) {
    // Time-outs are tested before the kind, so they get their own sentence whichever kind the
    // error carries.
    if (http->isTimeout()) return QStringLiteral("Connection timed out");
    switch (http->kind()) {
      case FailureKind::Cancelled:
        return DownloadTexts::kCancelled;
      case FailureKind::ConnectionRefused:
      case FailureKind::HostNotFound:
      case FailureKind::NetworkOther:
        return QStringLiteral("Network unavailable");
      default:
        return http->message().isEmpty() ? QStringLiteral("Download failed") : http->message();
    }
  }
  return QStringLiteral("Download failed");
}

}  // namespace varnel::services
