#pragma once

#include <QString>

namespace varnel::services {

// The secrets of one sign-in attempt: the PKCE verifier, its S256 challenge and the state value that
// the callback must carry back.
struct PKCEPair {
  QString verifier;
  QString challenge;
  QString state;
};

}  // namespace varnel::services
