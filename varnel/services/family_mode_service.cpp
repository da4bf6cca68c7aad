#include "varnel/services/family_mode_service.h"

#include "engine/channel_exceptions.h"
#include "engine/encodable_value.h"

#include <QCoroTimer>

#include <chrono>
#include <exception>

namespace varnel::services {

FamilyModeService& FamilyModeService::instance() {
  static FamilyModeService service;
  return service;
}

foundation::StateHolder<bool>& FamilyModeService::childActive() {
  static foundation::StateHolder<bool> active{false};
  return active;
}

void FamilyModeService::attach(engine::Messenger* messenger) { channel_.emplace(kChannel, messenger); }

QCoro::Task<FamilyModeStatus> FamilyModeService::status() const { co_return FamilyModeStatus{}; }

QCoro::Task<void> FamilyModeService::open(bool configure) {
  childActive().set(true);
  // The gate switches to its family screen on the flag; that frame goes out before the native side
  // takes over the window.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  std::exception_ptr failure;
  try {
    if (!channel_) {
      throw engine::MissingPluginException(kChannel, QStringLiteral("child"));
    }
    const engine::MethodChannel channel = *channel_;
    engine::EncodableMap arguments{{engine::EncodableValue("configure"), engine::EncodableValue(configure)}};
    co_await channel.invokeMethod(QStringLiteral("child"), engine::EncodableValue(std::move(arguments)));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    const FamilyModeStatus now = co_await status();
    childActive().set(now.childModeActive);
  } catch (...) {
    // Without a status the flag stays on: the family screen is the safe side.
  }
  std::rethrow_exception(failure);
}

}  // namespace varnel::services
