#pragma once

#include "varnel_platform/save_file_chooser.h"

namespace varnel::platform {

// QFileDialog over the active window, opened with open() and awaited.
class SystemSaveFileChooser final : public SaveFileChooser {
 public:
  QCoro::Task<std::optional<QString>> chooseSaveFile(SaveFileRequest request) override;
};

}  // namespace varnel::platform
