#pragma once

#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "foundation/state_holder.h"
#include "varnel/services/family_mode_status.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace varnel::services {

// Family browsing as the device offers it. This platform has no child mode: the status is a constant,
// and nothing serves the "varnel/family" channel, so opening child mode always fails after the app
// showed its family screen for a moment.
class FamilyModeService {
 public:
  static inline const QString kChannel = QStringLiteral("varnel/family");

  // The one service of the app; attach() gives it the messenger at start-up.
  static FamilyModeService& instance();
  // True while child mode is active or being opened; the family gate shows its own screen then. One
  // flag for the whole process, false at start.
  static foundation::StateHolder<bool>& childActive();

  FamilyModeService() = default;
  explicit FamilyModeService(engine::Messenger* messenger) { attach(messenger); }
  virtual ~FamilyModeService() = default;
  FamilyModeService(const FamilyModeService&) = delete;
  FamilyModeService& operator=(const FamilyModeService&) = delete;

  void attach(engine::Messenger* messenger);

  // Never fails here and sends nothing: the platform's answer is fixed.
  virtual QCoro::Task<FamilyModeStatus> status() const;
  // Marks child mode active, lets the screen switch be drawn, then asks the native side to open child
  // mode. When that fails the flag is taken from a new status read (kept when that read fails too) and
  // the failure reaches the caller.
  QCoro::Task<void> open(bool configure = false);

 private:
  std::optional<engine::MethodChannel> channel_;
};

}  // namespace varnel::services
