#pragma once

#include "foundation/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::devtools {

// How a loaded resource is drawn in lists.
enum class ResourceKind { script, styleSheet, image, document };

// The segments of an address's path, decoded; nothing when the text does not parse as an address.
std::optional<QStringList> urlPathSegments(const QString& url);
// The address's host; nothing when the text does not parse, empty when it has no host.
std::optional<QString> urlHostOf(const QString& url);

// A source row's label: the last path segment, else the host, else the address itself.
QString sourceShortName(const QString& url);
ResourceKind sourceKindFor(const QString& url);
// The resource list a page answered: the text of each item that is not empty; none unless a list.
QStringList resourceListFrom(const foundation::Json& decoded);
// The viewer's sentence for a resource the page could not read, with the page's reason in its middle.
QString unreadableSourceText(const foundation::Json& decoded);

// A network row's name: the last path segment when there is one and it is not empty, else the
// whole address.
QString networkDisplayName(const QString& url);
// Whether the address, lower-cased, contains the filter, lower-cased; an empty filter takes every one.
bool networkUrlMatches(const QString& url, const QString& filter);

}  // namespace varnel::devtools
