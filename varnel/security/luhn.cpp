/*
 * Adds up digits from the right, halving nothing and storing nothing: "18" gives 8 + 2 = 10 and
 * passes.
 */
#include "varnel/security/luhn.h"

namespace varnel::security {

bool Luhn::passes(QStringView digits) {
  int sum = 0;
  bool doubled = false;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    int digit = digits.at(i).digitValue();
    if (doubled) {
      digit *= 2;
      // Taking 9 away equals adding the two digits: 8 doubled is 16, and 16 - 9 = 7 = 1 + 6.
      if (digit > 9) {
        digit -= 9;
      }
    }
    sum += digit;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

}  // namespace varnel::security
