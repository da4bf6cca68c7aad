/*
 * Turns a download record, and whether its transfer can be paused, into the plain values a row
 * shows: texts, accent, progress and which actions appear or are enabled. The running and finished
 * flags are worked out from the status first, and most of the later choices build on them. No
 * state is kept, so a changed record needs a fresh look.
 */
#include "varnel/browser/widgets/download_row_look.h"

#include "varnel/browser/url_cleaner.h"
#include "varnel_core/format_bytes.h"

#include <array>

namespace varnel::browser {

namespace {

// The MIME type is tried first and the name's ending second, so "photo.JPG" counts as an image
// even without a type.
bool isImage(const DownloadItem& item) {
  if (item.mimeType && item.mimeType->startsWith(QStringLiteral("image/"))) return true;
  static const std::array<QString, 4> kEndings = {QStringLiteral(".png"), QStringLiteral(".jpg"),
                                                  QStringLiteral(".jpeg"), QStringLiteral(".webp")};
  for (const QString& ending : kEndings) {
    if (item.fileName.endsWith(ending, Qt::CaseInsensitive)) return true;
  }
  return false;
}

}  // namespace

// The waiting and paused flags win over the status: a paused download that is still active reads
// "Paused", not "Downloading".
QString DownloadRowLook::stateTextOf(const DownloadItem& item) {
  if (item.awaitingChoice) return QStringLiteral("Waiting for your choice");
  if (item.isPaused) return QStringLiteral("Paused");
  switch (item.status) {
    case DownloadStatus::active:
      return QStringLiteral("Downloading");
    case DownloadStatus::completed:
      return QStringLiteral("Complete");
    case DownloadStatus::failed:
      return QStringLiteral("Failed");
    case DownloadStatus::cancelled:
      return QStringLiteral("Cancelled");
    case DownloadStatus::pending:
      return QStringLiteral("Starting");
  }
  return {};
}

DownloadRowLook DownloadRowLook::of(const DownloadItem& item, bool canPause) {
  DownloadRowLook look;
  look.running = item.status == DownloadStatus::active || item.status == DownloadStatus::pending;
  look.finished = item.status == DownloadStatus::completed;
  look.image = isImage(item);
  look.accent = look.image ? kImageAccent : kFileAccent;
  look.name = UrlCleaner::decodeFileName(item.fileName);
  // The total appears only while running and when known; otherwise the received bytes stand alone.
  look.sizeText = look.running && item.totalBytes ? formatBytes(item.bytesReceived) + QStringLiteral(" of ") +
                                                        formatBytes(*item.totalBytes)
                                                  : formatBytes(item.bytesReceived);
  look.stateText = stateTextOf(item);
  if (look.running) look.progress = item.progress();
  look.warning = item.safetyWarning;
  if (item.status == DownloadStatus::failed) look.error = item.errorMessage;
  if (look.running && canPause) look.toggle = item.isPaused ? Toggle::resume : Toggle::pause;
  look.showCancel = look.running;
  // Neither running nor finished leaves failed and cancelled downloads.
  look.showRetry = !look.running && !look.finished;
  look.renameEnabled = look.finished && item.localPath.has_value();
  look.deleteEnabled = !look.running;
  look.tapOpensFile = look.finished && item.localPath.has_value();
  return look;
}

}  // namespace varnel::browser
