#pragma once

#include <QString>
#include <QStringList>

namespace varnel::services {

// The web addresses an agent's research answer cites, in order of first mention, each once. A
// sentence's closing punctuation is not part of the address ("see https://a.test/x." cites
// https://a.test/x), and an address ends at a space, an angle bracket, a parenthesis or a square
// bracket. Only addresses a tab may open are kept.
QStringList researchSources(const QString& summary);

}  // namespace varnel::services
