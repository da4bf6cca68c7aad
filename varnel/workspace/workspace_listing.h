#pragma once

#include "foundation/json.h"
#include "varnel_core/workspace_records.h"

#include <QList>
#include <QString>

namespace varnel::workspace {

// The entries of a backend listing, in the order received. Elements that are not maps are skipped; a
// name ("path", else "name") that does not start with "/" is taken under `base`. An entry is a
// directory when "isDirectory" is exactly true or "type" is "dir". Entries without a path, or whose
// path has a "." or ".." segment or a control character, are dropped: the backend keeps access inside
// the workspace, and the explorer must not show a name that reads as another place.
QList<WorkspaceFile> mapWorkspaceFiles(const foundation::Json& value, const QString& base);

// `current` with `incoming` merged in (an entry with a known path replaces it in place, a new one is
// appended; nothing is removed), sorted: directories first, then by path in UTF-16 code units.
QList<WorkspaceFile> mergeWorkspaceFiles(QList<WorkspaceFile> current, const QList<WorkspaceFile>& incoming);

}  // namespace varnel::workspace
