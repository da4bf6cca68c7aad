#pragma once

#include "foundation/errors.h"
#include "varnel/services/family_mode_service.h"

#include <optional>

namespace gate_test {

// The family-mode service with a status the test chooses; none makes the status read fail.
class ScriptedFamilyMode : public varnel::services::FamilyModeService {
 public:
  using FamilyModeService::FamilyModeService;

  QCoro::Task<varnel::services::FamilyModeStatus> status() const override {
    ++reads;
    if (!answer) throw foundation::StateError(QStringLiteral("No status."));
    co_return *answer;
  }

  std::optional<varnel::services::FamilyModeStatus> answer = varnel::services::FamilyModeStatus{};
  mutable int reads = 0;
};

}  // namespace gate_test
