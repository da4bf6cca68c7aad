#pragma once

#include <QString>

namespace varnel {

// The version shown to the user, set when the build is configured.
extern const QString kBuildVersion;

}  // namespace varnel
