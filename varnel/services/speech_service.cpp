/*
 * Provides one process-wide voice input holder that starts without an owner; cancel() and
 * release() both set it back to none.
 */
#include "varnel/services/speech_service.h"

namespace varnel::services {

SpeechService::SpeechService() : foundation::StateHolder<std::optional<SpeechOwner>>(std::nullopt) {}

SpeechService& SpeechService::instance() {
  // Created on first use and shared by every caller, the provider below included.
  static SpeechService service;
  return service;
}

QCoro::Task<> SpeechService::cancel() {
  set(std::nullopt);
  co_return;
}

QCoro::Task<> SpeechService::release() { return cancel(); }

QString SpeechService::unavailableNote() {
  return QStringLiteral("Voice input is available on the mobile app.");
}

QCoro::Task<bool> SpeechService::openSystemSettings() { co_return false; }

const foundation::Provider<SpeechService*> speechServiceProvider(QStringLiteral("speechServiceProvider"),
                                                                 [](foundation::Ref&) {
                                                                   // Points at the static object, so whoever receives
                                                                   // it must not delete it.
                                                                   return &SpeechService::instance();
                                                                 });

}  // namespace varnel::services
