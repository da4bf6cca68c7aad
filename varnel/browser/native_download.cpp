/*
 * Turns one JSON event of the web engine into a download record, or into nothing when the event is
 * incomplete. The six required fields are read first, each with its type checked, and one missing
 * field drops the event. The engine's state number then picks the status, and the optional fields
 * fill in the rest without being able to reject the event.
 */
#include "varnel/browser/native_download.h"

#include "varnel/services/download_texts.h"

#include <QDebug>

namespace varnel::browser {

namespace {

std::optional<QString> textOf(const nlohmann::ordered_json& event, const char* key) {
  const auto found = event.find(key);
  if (found == event.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

std::optional<qint64> countOf(const nlohmann::ordered_json& event, const char* key) {
  const auto found = event.find(key);
  if (found == event.end() || !found->is_number()) return std::nullopt;
  // A number written as a float is accepted and cut towards zero, so 1536.0 counts as 1536.
  return found->is_number_float() ? static_cast<qint64>(found->get<double>()) : found->get<qint64>();
}

}  // namespace

std::optional<NativeDownload> NativeDownload::fromEvent(const QString& tabId, bool isPrivate,
                                                        const nlohmann::ordered_json& event) {
  if (!event.is_object()) return std::nullopt;
  const auto id = textOf(event, "id");
  const auto url = textOf(event, "url");
  const auto path = textOf(event, "path");
  const auto state = countOf(event, "state");
  const auto received = countOf(event, "received");
  const auto total = countOf(event, "total");
  if (!id || !url || !path || !state || !received || !total) {
    qWarning() << "A download event without its fields was ignored";
    return std::nullopt;
  }
  DownloadItem item;
  switch (*state) {
    case 0:
      item.status = DownloadStatus::active;
      break;
    case 1:
      item.status = DownloadStatus::failed;
      // An absent reason is an empty optional, which equals no string, so it gets the general
      // message.
      item.errorMessage = textOf(event, "reason") == QStringLiteral("diskFull")
                              ? services::DownloadTexts::kDiskFull
                              : QStringLiteral("Download interrupted or cancelled by the engine.");
      break;
    case 2:
      item.status = DownloadStatus::completed;
      break;
    default:
      qWarning() << "A download event with the unknown state" << *state << "was ignored";
      return std::nullopt;
  }
  item.id = tabId + u':' + *id;
  item.url = *url;
  // For "/tmp/a.zip" the last slash is at 4 and the name starts at 5; without a slash the index is
  // -1 and the whole path is kept.
  item.fileName = path->mid(path->lastIndexOf(u'/') + 1);
  item.mimeType = textOf(event, "mime");
  item.bytesReceived = *received;
  // The engine reports a size it does not know as 0.
  if (*total > 0) item.totalBytes = *total;
  item.localPath = *path;
  item.isPrivate = isPrivate;
  std::optional<QByteArray> head;
  if (const auto text = textOf(event, "head")) {
    // Without the abort option Qt skips characters that are not base64 and returns wrong bytes
    // instead of an error.
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded) head = std::move(*decoded);
  }
  const auto transferred = event.find("transferred");
  const bool allThere = transferred != event.end() && transferred->is_boolean() && transferred->get<bool>();
  // The flag holds only for a running download, so a completed or failed one never carries it.
  return NativeDownload{*id, item, std::move(head), allThere && item.status == DownloadStatus::active};
}

}  // namespace varnel::browser
