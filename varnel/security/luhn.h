#pragma once

#include <QStringView>

namespace varnel::security {

// The check digit test that payment card numbers pass.
class Luhn {
 public:
  // Whether the digits (nothing else) pass: from the rightmost digit, every second one doubled, 9 taken
  // from a doubled value above 9, the sum divisible by 10.
  static bool passes(QStringView digits);
};

}  // namespace varnel::security
