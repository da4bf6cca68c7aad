#pragma once

#include "fake_http_server.h"
#include "foundation/json.h"

namespace test {

// A JSON body with its status, as the fake services answer.
inline FakeReply jsonReply(const foundation::Json& value, int status = 200) {
  return FakeReply::json(foundation::dumpJsonUtf8(value), status);
}

}  // namespace test
