/*
 * Files finished downloads into category folders in two steps. The plan step only reads the
 * download list and picks a folder name for each entry; the run step hands those entries to the
 * caller's move function and tallies the outcomes. Nothing here touches a file itself.
 */
#include "foundation/regex.h"
#include "varnel/services/browser_productivity_tools.h"

#include <QDebug>
#include <QSet>

#include <exception>
#include <initializer_list>

namespace varnel::services {

namespace {

// The comparison is case-sensitive and the lists are lower case, so the extension must be lowered
// first.
bool isOneOf(const QString& extension, std::initializer_list<const char*> extensions) {
  for (const char* candidate : extensions) {
    if (extension == QLatin1String(candidate)) return true;
  }
  return false;
}

}  // namespace

QString BrowserProductivityTools::downloadFolder(const QString& fileName,
                                                 const std::optional<QString>& mimeType) {
  // The word must stand alone: "receipt_12.pdf" matches, "receipts.pdf" does not.
  static const foundation::Regex receiptWord(QStringLiteral("(^|[\\s_-])(receipt|invoice)([\\s_.-]|$)"));
  const QString name = fileName.toLower();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Only the last suffix counts: "backup.tar.gz" gives "gz". Without a dot the extension is empty
  // and matches no list.
  const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
  const QString type = mimeType.value_or(QString()).toLower();

  // Must come first, or "invoice.pdf" would end up in Documents and "receipt.png" in Images.
  if (receiptWord.test(name) && isOneOf(extension, {"pdf", "png", "jpg", "jpeg", "webp", "txt", "html"})) {
    return QStringLiteral("Receipts");
  }
  if (type.startsWith(u"image/") ||
      isOneOf(extension, {"png", "jpg", "jpeg", "gif", "webp", "svg", "heic", "bmp", "avif"})) {
    return QStringLiteral("Images");
  }
  if (type.startsWith(u"audio/") || isOneOf(extension, {"mp3", "wav", "ogg", "m4a", "flac", "aac"})) {
    return QStringLiteral("Audio");
  }
  if (type.startsWith(u"video/") || isOneOf(extension, {"mp4", "mov", "webm", "mkv", "avi"})) {
    return QStringLiteral("Video");
  }
  if (isOneOf(extension, {"zip", "7z", "rar", "tar", "gz", "bz2", "xz"})) return QStringLiteral("Archives");
  if (isOneOf(extension, {"pdf", "doc", "docx", "xls", "xlsx", "csv", "tsv", "ppt", "pptx", "txt", "md",
                          "rtf", "odt", "epub"})) {
    return QStringLiteral("Documents");
  }
  if (isOneOf(extension, {"dart", "js", "ts", "py", "json", "yaml", "yml", "html", "css", "xml", "java", "c",
                          "cpp", "rs", "go"})) {
    return QStringLiteral("Code");
  }
  return QStringLiteral("Other");
}

QList<DownloadOrganizationEntry> BrowserProductivityTools::buildDownloadOrganizationPlan(
    const QList<DownloadItem>& downloads) {
  QList<DownloadOrganizationEntry> plan;
  for (const DownloadItem& download : downloads) {
    if (download.isPrivate || download.status != DownloadStatus::completed) continue;
    if (!download.localPath || download.localPath->isEmpty()) continue;
    plan.append({download.id, downloadFolder(download.fileName, download.mimeType)});
  }
  return plan;
}

// Both parameters are taken by value so that the coroutine owns them while it is suspended in a
// move.
QCoro::Task<DownloadOrganizationResult> BrowserProductivityTools::organizeDownloads(
    QList<DownloadOrganizationEntry> plan, DownloadMove move) {
  DownloadOrganizationResult result;
  QSet<QString> seen;
  for (const DownloadOrganizationEntry& entry : plan) {
    if (seen.contains(entry.downloadId)) continue;
    // Marked before the move, so a failed id is not tried again when it appears twice.
    seen.insert(entry.downloadId);
    bool moved = false;
    try {
      moved = co_await move(entry);
    } catch (const std::exception& error) {
      qWarning() << "Moving a download into" << entry.folder << "failed:" << error.what();
    }
    // An exception leaves moved false, so it counts as a failure just like a refused move, and the
    // loop goes on.
    ++(moved ? result.moved : result.failed);
  }
  if (result.failed > 0) {
    result.notes.append(
        QStringLiteral("Some files could not be moved or were no longer eligible. Existing files were not "
                       "intentionally replaced."));
  }
  co_return result;
}

}  // namespace varnel::services
