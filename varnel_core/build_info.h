#pragma once

#include <QString>

namespace varnel {

// Facts of this build that the help page and the settings' about section show alike.
struct BuildInfo {
  static inline const QString kVersion = QStringLiteral("1.0.6+7");
  static inline const QString kPlatform = QStringLiteral("Linux");
  // Set with the VARNEL_SUPPORT_EMAIL build setting.
  static QString supportEmail();
  // "VARNEL <version>\nPlatform: <platform>\n", pasted into problem reports.
  static QString diagnosticText();
};

}  // namespace varnel
