/*
 * Holds the wording and the checks of the extensions page as functions of their arguments alone,
 * with no widgets and no state that changes. The add sheet calls addError first and manifestFor
 * only when no error comes back, because manifestFor checks nothing itself. The rest turn
 * manifests and lists into texts for the banner, the rows, the details sheet and the message after
 * an add.
 */
#include "varnel/extensions/extension_page_rules.h"

#include <algorithm>

namespace varnel::extensions {

QString ExtensionPageRules::bannerText(const QList<VarnelExtension>& extensions) {
  const auto enabled = std::count_if(extensions.begin(), extensions.end(),
                                     [](const VarnelExtension& extension) { return extension.enabled; });
  return QStringLiteral(
             "These are not Chrome extensions. Each one may run a small script on the sites you "
             "allow, and only while it is turned on. Nothing runs by default. ") +
         QString::number(enabled) + QStringLiteral(" of ") + QString::number(extensions.size()) +
         QStringLiteral(" enabled.");
}

QString ExtensionPageRules::siteAccessLabel(const QStringList& hostPermissions) {
  // Looked for first, so a list of "*" and "example.com" gives "Runs on all sites" and not "Runs
  // on 2 sites".
  if (hostPermissions.contains(QStringLiteral("*"))) return QStringLiteral("Runs on all sites");
  if (hostPermissions.isEmpty()) return QStringLiteral("No site access");
  if (hostPermissions.size() == 1) return QStringLiteral("Runs on ") + hostPermissions.first();
  return QStringLiteral("Runs on ") + QString::number(hostPermissions.size()) + QStringLiteral(" sites");
}

QStringList ExtensionPageRules::metaParts(const ExtensionManifest& manifest) {
  QStringList parts{siteAccessLabel(manifest.hostPermissions)};
  if (!manifest.hasRuntimeBehaviour()) parts.append(QStringLiteral("No script"));
  return parts;
}

QString ExtensionPageRules::versionLine(const ExtensionManifest& manifest) {
  return QStringLiteral("Version ") + manifest.version + QStringLiteral("  ·  ") + manifest.author;
}

QStringList ExtensionPageRules::siteAccessLines(const QStringList& hostPermissions) {
  QStringList lines;
  for (const QString& pattern : hostPermissions) {
    lines.append(pattern == u"*" ? QStringLiteral("Every site you visit") : pattern);
  }
  return lines;
}

std::optional<QString> ExtensionPageRules::addError(const AddExtensionFields& fields) {
  // Fields of spaces count as blank. With several blank, the order of these tests picks the
  // message: name, then pattern, then script.
  if (fields.name.trimmed().isEmpty()) return kNoName;
  if (fields.pattern.trimmed().isEmpty()) return kNoPattern;
  if (fields.script.trimmed().isEmpty()) return kNoScript;
  return std::nullopt;
}

ExtensionManifest ExtensionPageRules::manifestFor(const AddExtensionFields& fields,
                                                  qint64 microsecondsSinceEpoch) {
  // Trimmed before it is compared, so " * " still asks for all sites.
  const QString pattern = fields.pattern.trimmed();
  const QString description = fields.description.trimmed();
  // Designated initializers must follow the order in which ExtensionManifest declares its fields.
  return ExtensionManifest{
      .id = QStringLiteral("user.") + QString::number(microsecondsSinceEpoch),
      .name = fields.name.trimmed(),
      .version = QStringLiteral("1.0.0"),
      .description = description.isEmpty() ? QStringLiteral("Your extension.") : description,
      .author = QStringLiteral("You"),
      .icon = QStringLiteral("\U0001F9E9"),
      .permissions = {pattern == u"*" ? ExtensionPermission::allSites : ExtensionPermission::activeTab},
      .hostPermissions = {pattern},
      .contentScript = fields.script.trimmed(),
      .builtIn = false,
  };
}

QString ExtensionPageRules::addedMessage(const QString& name) {
  return QStringLiteral("Added \"") + name + QStringLiteral("\". It runs on matching pages now.");
}

}  // namespace varnel::extensions
