#pragma once

#include "foundation/json.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace varnel::devtools {

using CopyText = std::function<void(const QString& text)>;

// The views of the inspected element's properties, each built from the element details.
namespace property_views {

// element.style with its add button, the matching rules in stylesheet order and the notes about them.
QWidget* styles(const foundation::Json& details, const std::function<void()>& onAddStyle,
                const CopyText& copy, QWidget* parent);
// The box model and the element's size and place in the viewport.
QWidget* layout(const foundation::Json& details, const CopyText& copy, QWidget* parent);
QWidget* events(const foundation::Json& details, QWidget* parent);
QWidget* accessibility(const foundation::Json& details, const CopyText& copy, QWidget* parent);

}  // namespace property_views

}  // namespace varnel::devtools
