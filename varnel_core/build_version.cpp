/*
 * Defines the version string from a macro that must expand to a string literal.
 */
#include "varnel_core/build_version.h"

namespace varnel {

const QString kBuildVersion = QStringLiteral(VARNEL_BUILD_VERSION);

}  // namespace varnel
