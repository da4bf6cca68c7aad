/*
 * Translates between a download status and its stored name by scanning one table in either
 * direction.
 */
#include "varnel_core/download_status.h"

#include <array>
#include <utility>

namespace varnel {

namespace {

// A status without a row here would be written as "failed" and lose its meaning on the next read.
// The size must match the rows: a larger one would add zeroed rows with a null name.
constexpr std::array<std::pair<DownloadStatus, const char16_t*>, 5> kDownloadStatusNames{{
    {DownloadStatus::active, u"active"},
    {DownloadStatus::completed, u"completed"},
    {DownloadStatus::failed, u"failed"},
    {DownloadStatus::cancelled, u"cancelled"},
    {DownloadStatus::pending, u"pending"},
}};

}  // namespace

QString downloadStatusName(DownloadStatus status) {
  for (const auto& [value, name] : kDownloadStatusNames) {
    if (value == status) return QString::fromUtf16(name);
  }
  return QStringLiteral("failed");
}

DownloadStatus downloadStatusFromName(QStringView name) {
  for (const auto& [value, text] : kDownloadStatusNames) {
    if (name == QStringView(text)) return value;
  }
  return DownloadStatus::failed;
}

}  // namespace varnel
