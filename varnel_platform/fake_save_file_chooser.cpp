/*
 * Answers save requests from memory, recording each one before returning the stored answer.
 */
#include "varnel_platform/fake_save_file_chooser.h"

namespace varnel::platform {

QCoro::Task<std::optional<QString>> FakeSaveFileChooser::chooseSaveFile(SaveFileRequest request) {
  requests_.append(std::move(request));
  co_return answer_;
}

}  // namespace varnel::platform
