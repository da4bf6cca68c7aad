/*
 * Checks the texts that DownloadFailures gives a user for an exception. Each test is a table whose
 * rows pair a callable that throws with the text expected for it, so the code under test meets a
 * thrown exception just as a caller's catch block would. The first table goes through describe()
 * to describeError; the second calls describeClientFailure, whose answer can also depend on
 * whether a cookie was sent. The rows share no changing state, so their order is free.
 */
#include "held_store.h"

#include "foundation/http/http_error.h"
#include "varnel/services/download_errors.h"
#include "varnel/services/download_failures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

namespace {

using foundation::http::FailureKind;
using foundation::http::HttpError;
using varnel::services::DownloadFailures;
using namespace varnel::services;

// Catches by reference to std::exception, so the thrown object keeps its dynamic type and
// describeError can tell the classes apart. A raise that returns without throwing yields an empty
// string, which no row expects, so that row fails.
QString describe(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const std::exception& error) {
    return DownloadFailures::describeError(error);
  }
  return {};
}

TEST(DownloadFailuresTest, TextsForEveryKindOfFailure) {
  const QString early = QStringLiteral("The server ended the transfer early.");
  const QString write =
      QStringLiteral("Could not write the file. Check that the folder still exists and has free space.");
  const QString access =
      QStringLiteral("VARNEL does not have access to that folder. Choose another one in Settings.");
  const QString notCompleted = QStringLiteral("The download could not be completed.");
  // Some texts pass through, others are replaced. A StateError loses a leading "Exception: " or
  // "FormatException: " and its outer spaces, so "Exception: Disk is busy " reads "Disk is busy".
  // One that is then empty, shows a path or a stack frame, or is too long gives the general text:
  // 120 characters are still shown, 121 are not.
  const QList<std::pair<std::function<void()>, QString>> cases = {
      {[] { throw DownloadCancelledByUser(); }, QStringLiteral("Cancelled")},
      {[] { throw UnsupportedDownloadError(QStringLiteral("Select a link.")); },
       QStringLiteral("Select a link.")},
      {[] { throw UnsupportedDownloadError(QString()); },
       QStringLiteral("Downloads are not supported here.")},
      {[] { throw DownloadHttpError(QStringLiteral("The download redirected too many times.")); },
       QStringLiteral("The download redirected too many times.")},
      {[] { throw DownloadHttpError(QStringLiteral("Empty response body (HTTP 200)")); },
       QStringLiteral("Empty response body (HTTP 200)")},
      {[] { throw DownloadHttpError(QStringLiteral("Connection closed while receiving data")); }, early},
      {[] { throw DownloadFileError(QStringLiteral("Too many duplicate filenames")); }, write},
      {[] { throw DownloadFileError(QStringLiteral("denied"), true); }, access},
      {[] {
         // Same class and message as the next row; only the error code differs, so the code alone
         // must pick the text.
         throw std::filesystem::filesystem_error("open", std::make_error_code(std::errc::permission_denied));
       },
       access},
      {[] {
         throw std::filesystem::filesystem_error("open", std::make_error_code(std::errc::no_space_on_device));
       },
       write},
      {[] { throw foundation::StateError(QStringLiteral("FormatException: Bad value")); },
       QStringLiteral("Bad value")},
      {[] { throw foundation::StateError(QStringLiteral("Exception: Disk is busy ")); },
       QStringLiteral("Disk is busy")},
      {[] { throw foundation::StateError(QStringLiteral("Cannot open /home/me/secret.txt")); }, notCompleted},
      {[] { throw foundation::StateError(QStringLiteral("C:\\Users\\me")); }, notCompleted},
      {[] { throw foundation::StateError(QStringLiteral("boom #0 main")); }, notCompleted},
      {[] { throw foundation::StateError(QString(120, u'x')); }, QString(120, u'x')},
      {[] { throw foundation::StateError(QString(121, u'x')); }, notCompleted},
      {[] { throw foundation::StateError(QStringLiteral("Exception: ")); }, notCompleted},
      {[] { throw std::runtime_error("plain failure"); }, QStringLiteral("plain failure")},
  };
  for (const auto& [raise, text] : cases) EXPECT_EQ(describe(raise), text);
}

TEST(DownloadFailuresTest, TextsForTheHttpClientsFailures) {
  const QString signedIn = QStringLiteral(
      "This signed-in download redirected to another site. For your security, VARNEL did not forward your "
      "session "
      "there.");
  struct Case {
    std::function<void()> raise;
    // Matters for a 304: without a cookie the row expects the status number, with one the
    // signed-in text. A 404 keeps its number even with a cookie.
    bool sentCookie;
    QString text;
  };
  const QList<Case> cases = {
      {[] { throw HttpError(FailureKind::TimeoutIdle); }, false, QStringLiteral("Connection timed out")},
      {[] { throw HttpError(FailureKind::ConnectionRefused); }, false, QStringLiteral("Network unavailable")},
      {[] { throw HttpError(FailureKind::HostNotFound); }, false, QStringLiteral("Network unavailable")},
      {[] { throw HttpError(FailureKind::Cancelled); }, false, QStringLiteral("Cancelled")},
      {[] { throw HttpError(FailureKind::Tls); }, false,
       QStringLiteral("A secure connection to the server could not be established.")},
      {[] { throw DownloadStatusError(404); }, true, QStringLiteral("Server returned HTTP 404")},
      {[] { throw DownloadStatusError(304); }, false, QStringLiteral("Server returned HTTP 304")},
      {[] { throw DownloadStatusError(304); }, true, signedIn},
      {[] { throw DownloadStatusError(0); }, false, QStringLiteral("Server returned HTTP ?")},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
    } catch (const std::exception& error) {
      EXPECT_EQ(DownloadFailures::describeClientFailure(error, c.sentCookie), c.text);
    }
  }
}

}  // namespace
