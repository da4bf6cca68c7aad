#pragma once

#include "varnel/pages/settings/settings_context.h"

#include <QCoroTask>

#include <optional>

namespace varnel::pages {

inline const QString kPreferenceNotSaved =
    QStringLiteral("This preference could not be saved. Please try again.");

// Runs `action` and tells the user how it went: `success` when given, else nothing on success; the
// common failure sentence for 4 seconds on any failure, which never escapes. True when it succeeded.
QCoro::Task<bool> savePreference(SettingsContext::Notice notice, std::function<QCoro::Task<void>()> action,
                                 std::optional<QString> success = std::nullopt);

}  // namespace varnel::pages
