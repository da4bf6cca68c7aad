#pragma once

#include "foundation/start_address.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::app {

// The longest start argument taken as an address, in UTF-16 code units.
inline constexpr qsizetype kMaxLaunchUrlLength = foundation::kMaxStartAddressLength;

// The address the start hands the browser: its only argument read as the address field reads typed text
// (foundation::startAddress), a web address in normalised form or text the browser says it does not open.
// No argument, several, a blank one or one longer than kMaxLaunchUrlLength give none.
std::optional<QString> browserLaunchUrl(const QStringList& arguments);

}  // namespace varnel::app
