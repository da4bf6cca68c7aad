#pragma once

namespace varnel::services {

// What the device says about family browsing. Child mode needs both platform support and a
// parent-controlled device screen lock.
struct FamilyModeStatus {
  // The regular browser may be shown (once onboarding is done and child mode is off).
  bool browsingAllowed = true;
  bool childModeSupported = false;
  bool childModeActive = false;
  bool childModeSecured = false;
};

}  // namespace varnel::services
