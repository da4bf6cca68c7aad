#pragma once

#include "varnel_core/varnel_extension.h"

#include <QScrollArea>

namespace varnel::extensions {

// Everything about one extension: icon, name, version and author, its description, the permissions it
// asks for, the sites it runs on and the script it runs.
class ExtensionDetailsSheet : public QScrollArea {
  Q_OBJECT

 public:
  explicit ExtensionDetailsSheet(const VarnelExtension& extension, QWidget* parent = nullptr);

  // Every text shown, top to bottom.
  QStringList shownTexts() const;
};

}  // namespace varnel::extensions
