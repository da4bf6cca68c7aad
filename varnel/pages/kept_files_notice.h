#pragma once

#include "varnel/services/download_file_check.h"

#include <QString>

#include <optional>

namespace varnel::pages {

// What "Clear history and delete files" says once it ran, in one sentence: how many files stay on the
// device, and why. None when no file that was there stays.
std::optional<QString> keptFilesNotice(const services::KeptFiles& kept);

}  // namespace varnel::pages
