/*
 * Makes changed copies of a download, computes its progress and converts it to and from its stored
 * JSON. Plain fields hold a value at all times while optional ones may be absent, and the copy and
 * the writer treat the two kinds differently. Each method lists the fields by hand, so a new field
 * has to be considered in all of them. The speed exists in memory alone: it is copied, not
 * written, and read back as none.
 */
#include "varnel_core/download_item.h"

#include "varnel_core/json_fields.h"

#include <algorithm>

namespace varnel {

namespace jf = json_fields;

DownloadItem DownloadItem::copyWith(const DownloadItemChanges& c) const {
  DownloadItem copy = *this;
  copy.fileName = c.fileName.value_or(fileName);
  copy.status = c.status.value_or(status);
  // Optional fields are assigned only when the change holds a value. Without the test, an update
  // that sets just bytesReceived would wipe a known MIME type, path or total.
  if (c.mimeType) copy.mimeType = c.mimeType;
  copy.bytesReceived = c.bytesReceived.value_or(bytesReceived);
  if (c.totalBytes) copy.totalBytes = c.totalBytes;
  if (c.localPath) copy.localPath = c.localPath;
  if (c.speedBytesPerSecond) copy.speedBytesPerSecond = c.speedBytesPerSecond;
  if (c.errorMessage) copy.errorMessage = c.errorMessage;
  copy.isPaused = c.isPaused.value_or(isPaused);
  if (c.safetyWarning) copy.safetyWarning = c.safetyWarning;
  if (c.detectedFileType) copy.detectedFileType = c.detectedFileType;
  copy.requiresOpenConfirmation = c.requiresOpenConfirmation.value_or(requiresOpenConfirmation);
  if (c.fileModifiedAt) copy.fileModifiedAt = c.fileModifiedAt;
  copy.awaitingChoice = c.awaitingChoice.value_or(awaitingChoice);
  copy.awaitingCheck = c.awaitingCheck.value_or(awaitingCheck);
  return copy;
}

std::optional<double> DownloadItem::progress() const {
  // Ruling out a total of 0 here also keeps the division below from dividing by zero.
  if (!totalBytes || *totalBytes <= 0) return std::nullopt;
  // Both counts become doubles first, because integer division would give 0 until the download is
  // complete: 512 of 2048 bytes gives 0.25. The clamp covers a count that overshoots its total, so
  // 2100 of 2048 gives 1.0.
  return std::clamp(static_cast<double>(bytesReceived) / static_cast<double>(*totalBytes), 0.0, 1.0);
}

nlohmann::ordered_json DownloadItem::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = jf::text(id);
  json["url"] = jf::text(url);
  json["fileName"] = jf::text(fileName);
  // Stored by name rather than by number, so reordering the enum does not change the meaning of
  // existing records.
  json["status"] = jf::text(downloadStatusName(status));
  json["mimeType"] = jf::nullableText(mimeType);
  json["bytesReceived"] = static_cast<std::int64_t>(bytesReceived);
  json["totalBytes"] = jf::nullableInteger(totalBytes);
  json["localPath"] = jf::nullableText(localPath);
  json["errorMessage"] = jf::nullableText(errorMessage);
  // The fallback is taken anew at each call and the item itself stays unchanged, so writing the
  // same item twice can give two different times.
  json["createdAt"] = jf::time(createdAt.value_or(foundation::Time::now()));
  json["isPrivate"] = isPrivate;
  json["isPaused"] = isPaused;
  json["safetyWarning"] = jf::nullableText(safetyWarning);
  json["detectedFileType"] = jf::nullableText(detectedFileType);
  json["requiresOpenConfirmation"] = requiresOpenConfirmation;
  // The key is left out when there is no time, unlike the nullable values above, whose keys are
  // written in either case.
  if (fileModifiedAt) json["fileModifiedAt"] = jf::time(*fileModifiedAt);
  // Written only while true: every other record reads as it did before the key existed.
  if (awaitingChoice) json["awaitingChoice"] = true;
  if (awaitingCheck) json["awaitingCheck"] = true;
  return json;
}

DownloadItem DownloadItem::fromJson(const nlohmann::ordered_json& json) {
  foundation::requireObjectValue(json);
  // Looked up by hand so that a missing status, or one that is not text, becomes failed instead of
  // failing the whole read. The end test must come before is_string, as the end iterator may not
  // be dereferenced.
  const auto status = json.find("status");
  return DownloadItem{
      .id = jf::requiredText(json, "id"),
      .url = jf::requiredAddress(json, "url"),
      .fileName = jf::requiredText(json, "fileName"),
      .status = (status != json.end() && status->is_string())
                    ? downloadStatusFromName(foundation::toQString(*status))
                    : DownloadStatus::failed,
      .mimeType = jf::optionalText(json, "mimeType"),
      .bytesReceived = jf::integerOr(json, "bytesReceived", 0),
      .totalBytes = jf::optionalInteger(json, "totalBytes"),
      .localPath = jf::optionalText(json, "localPath"),
      .speedBytesPerSecond = std::nullopt,
      .errorMessage = jf::optionalText(json, "errorMessage"),
      .createdAt = jf::lenientTime(json, "createdAt"),
      .isPrivate = jf::boolOr(json, "isPrivate", false),
      .isPaused = jf::boolOr(json, "isPaused", false),
      .safetyWarning = jf::optionalText(json, "safetyWarning"),
      .detectedFileType = jf::optionalText(json, "detectedFileType"),
      .requiresOpenConfirmation = jf::boolOr(json, "requiresOpenConfirmation", false),
      .fileModifiedAt = jf::lenientTime(json, "fileModifiedAt"),
      .awaitingChoice = jf::boolOr(json, "awaitingChoice", false),
      .awaitingCheck = jf::boolOr(json, "awaitingCheck", false),
  };
}

}  // namespace varnel
