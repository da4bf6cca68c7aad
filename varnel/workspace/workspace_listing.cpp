/*
 * Turns a backend listing into WorkspaceFile entries and folds new entries into a list already
 * held. mapWorkspaceFiles() reads each JSON object, builds its absolute path and filters it;
 * mergeWorkspaceFiles() then matches entries by exactly that path, so both sides have to be built
 * the same way.
 */
#include "varnel/workspace/workspace_listing.h"

#include <QHash>

#include <algorithm>

#include <algorithm>

namespace varnel::workspace {

namespace {

using foundation::Json;

// The member's text form, or nothing when it is absent or null.
std::optional<QString> textMember(const Json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || found->is_null()) return std::nullopt;
  // A value that is not a string is not rejected but taken as its JSON text, so the number 12
  // becomes the name "12".
  return found->is_string() ? foundation::toQString(*found) : foundation::dumpJson(*found);
}

bool isSafePath(const QString& path) {
  for (const QChar c : path) {
    if (c.category() == QChar::Other_Control) return false;
  }
  // Only whole segments count: "/src/../a" is refused, while "/src/..a" passes.
  for (const QStringView segment : QStringView(path).split(u'/')) {
    if (segment == u"." || segment == u"..") return false;
  }
  return true;
}

// Either member is enough: "type" equal to "dir" makes a directory even when "isDirectory" is
// false.
bool isDirectoryEntry(const Json& entry) {
  const auto flag = entry.find("isDirectory");
  const auto type = entry.find("type");
  return (flag != entry.end() && flag->is_boolean() && flag->get<bool>()) ||
         (type != entry.end() && type->is_string() && type->get<std::string>() == "dir");
}

}  // namespace

QList<WorkspaceFile> mapWorkspaceFiles(const Json& value, const QString& base) {
  QList<WorkspaceFile> files;
  if (!value.is_array()) return files;
  // Dropping the trailing slash avoids a double one: "/src/" and "a.txt" give "/src/a.txt", and
  // the base "/" gives "/a.txt".
  const QString prefix = base.endsWith(u'/') ? base.chopped(1) : base;
  files.reserve(static_cast<qsizetype>(value.size()));
  for (const Json& entry : value) {
    if (!entry.is_object()) continue;
    // "name" is used only when "path" is absent or null; an empty "path" string does not fall back
    // to it.
    const QString name = textMember(entry, "path").value_or(textMember(entry, "name").value_or(QString()));
    const QString path = name.startsWith(u'/') ? name : prefix + u'/' + name;
    // The name is tested rather than the path, because an empty name would still give a path made
    // of the prefix and a slash.
    if (name.isEmpty() || !isSafePath(path)) continue;
    files.append({path, isDirectoryEntry(entry)});
  }
  return files;
}

QList<WorkspaceFile> mergeWorkspaceFiles(QList<WorkspaceFile> current, const QList<WorkspaceFile>& incoming) {
  QHash<QString, qsizetype> indexByPath;
  indexByPath.reserve(current.size() + incoming.size());
  for (qsizetype i = 0; i < current.size(); ++i) indexByPath.insert(current[i].path, i);
  for (const WorkspaceFile& entry : incoming) {
    const auto found = indexByPath.constFind(entry.path);
    if (found != indexByPath.constEnd()) {
      current[*found] = entry;
    } else {
      // Indexing the appended entry too lets a later duplicate within `incoming` replace it, so
      // the last one wins.
      indexByPath.insert(entry.path, current.size());
      current.append(entry);
    }
  }
  // Sorting has to wait until the merge is done, because reordering would make the stored indexes
  // wrong. The comparison is by code unit, so "/B" comes before "/a".
  std::stable_sort(current.begin(), current.end(), [](const WorkspaceFile& a, const WorkspaceFile& b) {
    if (a.isDirectory != b.isDirectory) return a.isDirectory;
    return QStringView(a.path).compare(QStringView(b.path), Qt::CaseSensitive) < 0;
  });
  return current;
}

}  // namespace varnel::workspace
