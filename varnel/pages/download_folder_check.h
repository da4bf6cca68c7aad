#pragma once

#include "varnel/pages/settings/folder_chooser.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace varnel::pages {

inline const QString kDownloadFolderRefused =
    QStringLiteral("That folder could not be selected. Check access permissions and try again.");

// The one check of a download folder the user chose, wherever they chose it: the folder downloads
// will go to (made when missing), or none when it is refused. A folder is refused when it cannot be
// made where it was asked for (nothing is made elsewhere instead) or when it takes no files. A
// relative name is a folder under the user's Downloads folder.
QCoro::Task<std::optional<QString>> checkDownloadFolder(QString chosen,
                                                        std::shared_ptr<FolderChooser> chooser);

}  // namespace varnel::pages
