#pragma once

#include "varnel/services/olvek_user_profile.h"

#include <QCoroTask>

#include <memory>

namespace varnel::services {

class GuestManager;

// Reads the signed-in account from the identity service. A token the service rejects is renewed once
// and the read tried again; a renewed token rejected too ends the session. Raises OlvekAuthException
// "Sign in to view your OLVEK account." without a session, "Your account changed. Please try again."
// when the session changed meanwhile, the session's own failures, and the service's failures as they
// come (network errors included).
QCoro::Task<OlvekUserProfile> loadOlvekAccount(std::shared_ptr<GuestManager> guests);

}  // namespace varnel::services
