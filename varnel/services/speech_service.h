#pragma once

#include "foundation/provider_container.h"
#include "foundation/state_holder.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace varnel::services {

// The parts of the interface that may hold voice input.
enum class SpeechOwner { searchBar, aiPanel };

// The one holder of voice input. This desktop build has no speech recogniser for the languages the
// browser serves (Hindi, Hinglish and English offline), so nothing starts recognition: the owner stays
// none, and screens show the note that voice input lives in the mobile app.
class SpeechService : public foundation::StateHolder<std::optional<SpeechOwner>> {
 public:
  static SpeechService& instance();

  // Clears the owner and tells the listeners, whoever held voice input (or nobody).
  QCoro::Task<> cancel();
  // The same, for an owner that goes away.
  QCoro::Task<> release();
  static QString unavailableNote();
  // Linux desktops have no settings page of their own for one app: always false.
  QCoro::Task<bool> openSystemSettings();

 private:
  SpeechService();
};

extern const foundation::Provider<SpeechService*> speechServiceProvider;

}  // namespace varnel::services
