#pragma once

#include <QString>
#include <QStringView>

namespace varnel {

// pending (recorded, no data yet) and active (receiving data, or paused) are in progress; the
// others are final. The stored form is the value's name.
enum class DownloadStatus { active, completed, failed, cancelled, pending };

QString downloadStatusName(DownloadStatus status);
// A name that no longer exists reads as failed rather than failing the read.
DownloadStatus downloadStatusFromName(QStringView name);

}  // namespace varnel
