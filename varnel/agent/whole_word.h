#pragma once

#include <QString>

namespace varnel::agent {

// A pattern (for a Regex with the "u" flag) that finds one of the alternatives only where it stands as
// a whole word: not directly after or before a letter, mark or digit of any script. "\b" knows only
// ASCII word characters, so it cannot tell where a Devanagari word ends.
QString wholeWordPattern(const QString& alternatives);

}  // namespace varnel::agent
