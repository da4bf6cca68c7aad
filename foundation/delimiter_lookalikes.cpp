#include "foundation/delimiter_lookalikes.h"

#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/utf16.h>

#include <array>

namespace foundation {

namespace {

// ICU's own data, opened once for the life of the program.
struct Forms {
  USpoofChecker* spoof = nullptr;
  const UNormalizer2* compatibility = nullptr;
  const UNormalizer2* hostMapping = nullptr;
};

const Forms& forms() {
  static const Forms opened = [] {
    Forms made;
    UErrorCode status = U_ZERO_ERROR;
    made.spoof = uspoof_open(&status);
    if (U_FAILURE(status)) made.spoof = nullptr;
    status = U_ZERO_ERROR;
    made.compatibility = unorm2_getNFKCInstance(&status);
    if (U_FAILURE(status)) made.compatibility = nullptr;
    status = U_ZERO_ERROR;
    made.hostMapping = unorm2_getInstance(nullptr, "uts46", UNORM2_COMPOSE, &status);
    if (U_FAILURE(status)) made.hostMapping = nullptr;
    return made;
  }();
  return opened;
}

bool holdsDelimiter(const UChar* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    switch (text[i]) {
      case u'/':
      case u'\\':
      case u'?':
      case u'#':
      case u'@':
      case u':':
      case u'.':
      case u'%':
      case u'&':
      case u'=':
        return true;
      default:
        break;
    }
  }
  return false;
}

// A form ICU could not give (its data missing, a form longer than any it has) counts as a delimiter: the
// character then stays escaped, which misleads nobody.
template <typename Give>
bool formHoldsDelimiter(Give give) {
  std::array<UChar, 64> form{};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = give(form.data(), static_cast<int32_t>(form.size()), &status);
  return U_FAILURE(status) || holdsDelimiter(form.data(), length);
}

}  // namespace

bool readsAsAddressDelimiter(char32_t character) {
  const Forms& made = forms();
  if (!made.spoof || !made.compatibility || !made.hostMapping) return true;
  std::array<UChar, 2> text{};
  int32_t length = 0;
  U16_APPEND_UNSAFE(text.data(), length, static_cast<UChar32>(character));
  const UChar* source = text.data();
  const auto normalized = [source, length](const UNormalizer2* normalizer) {
    return [normalizer, source, length](UChar* out, int32_t room, UErrorCode* status) {
      return unorm2_normalize(normalizer, source, length, out, room, status);
    };
  };
  return formHoldsDelimiter(normalized(made.compatibility)) ||
         formHoldsDelimiter(normalized(made.hostMapping)) ||
         formHoldsDelimiter([&made, source, length](UChar* out, int32_t room, UErrorCode* status) {
           return uspoof_getSkeleton(made.spoof, 0, source, length, out, room, status);
         });
}

}  // namespace foundation
