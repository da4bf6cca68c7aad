/*
 * Wraps the alternatives in a non-capturing group between two lookarounds that consume nothing.
 */
#include "varnel/agent/whole_word.h"

namespace varnel::agent {

QString wholeWordPattern(const QString& alternatives) {
  return QStringLiteral("(?<![\\p{L}\\p{M}\\p{N}])(?:%1)(?![\\p{L}\\p{M}\\p{N}])").arg(alternatives);
}

}  // namespace varnel::agent
