#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace varnel::browser {

// The questions a download the app starts may ask before it runs.
class DownloadRequestDialogs {
 public:
  // "Download this file?" for a type that can run code: true to download, false for "Cancel", nothing
  // when dismissed.
  static QCoro::Task<std::optional<bool>> confirmDangerous(QPointer<QWidget> parent, QString url,
                                                           QString fileName);
  // "Save file": the chosen folder (the preset one when the field is left blank), or nothing.
  static QCoro::Task<std::optional<QString>> askSaveLocation(QPointer<QWidget> parent, QString folder,
                                                             QString fileName);
};

}  // namespace varnel::browser
