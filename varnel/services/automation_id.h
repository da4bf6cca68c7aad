#pragma once

#include <QString>

namespace varnel::services {

// A new record id: the current time in microseconds since the epoch and a secure random number below
// 2^30, both in lower-case base 36, joined by "-". Time first, so ids made later sort later.
QString newAutomationId();

// Whether the text is an http or https page URL with a host and without credentials: the only
// addresses automations store, fetch or reopen.
bool isAutomationUrl(const QString& text);

}  // namespace varnel::services
