#pragma once

#include "foundation/start_address.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::app {

// The longest start argument taken as an address, in UTF-16 code units.
inline constexpr qsizetype kMaxLaunchUrlLength = foundation::kMaxStartAddressLength;

// The address the browser opens at start: the web address its arguments name, read as the address field
// reads typed text (foundation::readStartArguments), in normalised form. None for a plain start, and none
// for arguments the browser does not open: the program's start tells the user of those, in the window and
// on standard error.
std::optional<QString> browserLaunchUrl(const QStringList& arguments);

}  // namespace varnel::app
