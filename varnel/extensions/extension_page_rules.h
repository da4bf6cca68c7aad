#pragma once

#include "varnel_core/extension_manifest.h"
#include "varnel_core/varnel_extension.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::extensions {

// What the add sheet holds, as typed.
struct AddExtensionFields {
  QString name;
  QString description;
  QString pattern;
  QString script;
};

// What the extensions page shows and builds, apart from its widgets.
struct ExtensionPageRules {
  static inline const QString kNoName = QStringLiteral("Give your extension a name.");
  static inline const QString kNoPattern = QStringLiteral("Enter a site pattern, or * for every site.");
  static inline const QString kNoScript = QStringLiteral("An extension needs a script to run.");
  static inline const QString kAlreadyExists = QStringLiteral("That extension already exists.");

  // The banner's text, ending in "<enabled> of <total> enabled.".
  static QString bannerText(const QList<VarnelExtension>& extensions);
  // "Runs on all sites", "No site access", "Runs on <pattern>" or "Runs on <n> sites".
  static QString siteAccessLabel(const QStringList& hostPermissions);
  // The row's meta line parts: the site access, then "No script" for an extension without one.
  static QStringList metaParts(const ExtensionManifest& manifest);
  // "Version <version>  ·  <author>".
  static QString versionLine(const ExtensionManifest& manifest);
  // The details' site access lines; empty when the extension runs on no site.
  static QStringList siteAccessLines(const QStringList& hostPermissions);

  // The first broken rule of the add sheet: a name, a pattern and a script, each not blank.
  static std::optional<QString> addError(const AddExtensionFields& fields);
  // The user's extension: "user." and the microseconds since the epoch as its id, every text trimmed,
  // "Your extension." for a blank description, all sites for the pattern "*" and the active tab otherwise.
  static ExtensionManifest manifestFor(const AddExtensionFields& fields, qint64 microsecondsSinceEpoch);
  static QString addedMessage(const QString& name);
};

}  // namespace varnel::extensions
