/*
 * Supplies the support address fixed at compile time and assembles the version and platform text.
 */
#include "varnel_core/build_info.h"

namespace varnel {

QString BuildInfo::supportEmail() { return QStringLiteral(VARNEL_SUPPORT_EMAIL); }

QString BuildInfo::diagnosticText() {
  return QStringLiteral("VARNEL ") + kVersion + QStringLiteral("\nPlatform: ") + kPlatform + u'\n';
}

}  // namespace varnel
