#pragma once

#include "foundation/provider_container.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace varnel::platform {

struct SaveFileRequest {
  QString title;
  QString suggestedName;
  // Allowed extensions without the dot ("json"); empty allows any.
  QStringList extensions;
};

// The desktop's "save as" dialog, modal to the active window and never a nested event loop.
class SaveFileChooser {
 public:
  virtual ~SaveFileChooser() = default;
  // The chosen path, or nothing when the user cancelled.
  virtual QCoro::Task<std::optional<QString>> chooseSaveFile(SaveFileRequest request) = 0;
};

// The desktop's dialog; tests put a FakeSaveFileChooser in its place.
extern const foundation::Provider<std::shared_ptr<SaveFileChooser>> saveFileChooserProvider;

}  // namespace varnel::platform
