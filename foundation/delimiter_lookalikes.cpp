#include "foundation/delimiter_lookalikes.h"

#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/utf16.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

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

bool holdsDelimiter(const std::u16string& text) {
  return text.find_first_of(u"/\\?#@:.%&=") != std::u16string::npos;
}

// A form ICU could not give (its data missing) is none: the character then stays escaped, which misleads
// nobody.
template <typename Give>
std::optional<std::u16string> formOf(Give give) {
  std::u16string form(64, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = give(form.data(), static_cast<int32_t>(form.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    form.resize(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    length = give(form.data(), static_cast<int32_t>(form.size()), &status);
  }
  if (U_FAILURE(status)) return std::nullopt;
  form.resize(static_cast<std::size_t>(length));
  return form;
}

std::optional<std::u16string> normalized(const UNormalizer2* normalizer, const std::u16string& text) {
  return formOf([normalizer, &text](UChar* out, int32_t room, UErrorCode* status) {
    return unorm2_normalize(normalizer, text.data(), static_cast<int32_t>(text.size()), out, room, status);
  });
}

std::optional<std::u16string> skeleton(const USpoofChecker* spoof, const std::u16string& text) {
  return formOf([spoof, &text](UChar* out, int32_t room, UErrorCode* status) {
    return uspoof_getSkeleton(spoof, 0, text.data(), static_cast<int32_t>(text.size()), out, room, status);
  });
}

bool readsAsDelimiter(const std::optional<std::u16string>& form) { return !form || holdsDelimiter(*form); }

}  // namespace

// The skeleton is taken of the character and of its compatibility form: the half-width "ﾉ" has no
// skeleton of its own beyond itself, while its compatibility form "ノ" is a confusable of "/".
bool readsAsAddressDelimiter(char32_t character) {
  const Forms& made = forms();
  if (!made.spoof || !made.compatibility || !made.hostMapping) return true;
  std::array<UChar, 2> units{};
  int32_t length = 0;
  U16_APPEND_UNSAFE(units.data(), length, static_cast<UChar32>(character));
  const std::u16string text(units.data(), static_cast<std::size_t>(length));
  const std::optional<std::u16string> compatibility = normalized(made.compatibility, text);
  return readsAsDelimiter(compatibility) || readsAsDelimiter(normalized(made.hostMapping, text)) ||
         readsAsDelimiter(skeleton(made.spoof, text)) ||
         readsAsDelimiter(skeleton(made.spoof, *compatibility));
}

}  // namespace foundation
