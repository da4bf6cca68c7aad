/*
 * Defines the provider whose factory makes a SystemSaveFileChooser, handed out as a shared
 * SaveFileChooser so that users see only the interface.
 */
#include "varnel_platform/save_file_chooser.h"

#include "varnel_platform/system_save_file_chooser.h"

namespace varnel::platform {

const foundation::Provider<std::shared_ptr<SaveFileChooser>> saveFileChooserProvider(
    QStringLiteral("saveFileChooserProvider"), [](foundation::Ref&) -> std::shared_ptr<SaveFileChooser> {
      return std::make_shared<SystemSaveFileChooser>();
    });

}  // namespace varnel::platform
