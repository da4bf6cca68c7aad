#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::app {

// The longest start argument taken as an address, in UTF-16 code units.
inline constexpr qsizetype kMaxLaunchUrlLength = 16384;

// The address to open at start-up: the only argument when it is a usable web address, written back in
// normalised form. Anything else gives none, without a message.
std::optional<QString> browserLaunchUrl(const QStringList& arguments);

}  // namespace varnel::app
