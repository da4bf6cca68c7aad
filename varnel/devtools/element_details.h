#pragma once

#include "foundation/json.h"

#include <QList>
#include <QString>

#include <utility>

namespace varnel::devtools {

// name: value rows of a map of the element details, in the map's order.
using PropertyRows = QList<std::pair<QString, QString>>;

// One row per entry of a map; anything else gives none.
PropertyRows propertyRows(const foundation::Json& map);
// Whether a row's lower-cased "name value" contains the filter (already lower-cased).
bool propertyMatches(const QString& name, const QString& value, const QString& filter);
// "name: value;": what a row's copy button puts on the clipboard.
QString propertyCopyText(const QString& name, const QString& value);

// A box-model figure: a number with one decimal, without a trailing ".0"; a text as it is; "—" when
// missing.
QString boxValueText(const foundation::Json& value);

// What the inspector card hands to the assistant about the element of `selector`.
QString inspectorPrompt(const QString& selector);
// The sentence of an inspection that found no element.
QString noElementMessage(const QString& selector);

}  // namespace varnel::devtools
