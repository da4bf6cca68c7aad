#pragma once

#include <QString>

namespace varnel::security {

// The standard English word list of wallet recovery phrases: twelve or more of its words in a row are a
// wallet's keys, however they are joined or introduced.
class RecoveryWords {
 public:
  // Whether the word, in any case, is one of the list's.
  static bool contains(const QString& word);
};

}  // namespace varnel::security
