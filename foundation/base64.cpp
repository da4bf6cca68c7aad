/*
 * Decodes in two steps over the same text: each full group of four characters becomes three bytes,
 * then a padded last group adds one or two. A lookup table turns characters into six-bit values,
 * with -1 for those outside the alphabet. Since -1 keeps its sign through a bitwise or, one test
 * rejects a whole group.
 */
#include "foundation/base64.h"

#include <array>

namespace foundation {

namespace {

constexpr std::array<signed char, 128> kValues = [] {
  std::array<signed char, 128> values{};
  // Zero is the value of "A", so unused entries need a negative mark.
  values.fill(-1);
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return values;
}();

// The six-bit value of one character, or -1.
int valueOf(char16_t unit) { return unit < 128 ? kValues[unit] : -1; }

}  // namespace

std::optional<QByteArray> decodeBase64Strict(QStringView text) {
  const qsizetype length = text.size();
  if (length % 4 != 0) return std::nullopt;
  qsizetype padding = 0;
  // A non-empty length is at least 4 here, so both reads stay in range. An "=" anywhere else maps
  // to -1 and fails its group.
  if (length > 0 && text[length - 1] == u'=') padding = text[length - 2] == u'=' ? 2 : 1;

  // Eight characters ending in "==" give 8 / 4 * 3 - 2 = 4 bytes, and the writes below fill
  // exactly that many.
  QByteArray bytes(length / 4 * 3 - padding, Qt::Uninitialized);
  char* out = bytes.data();
  const auto* in = reinterpret_cast<const char16_t*>(text.utf16());
  const qsizetype whole = padding > 0 ? length - 4 : length;
  for (qsizetype i = 0; i < whole; i += 4) {
    const int a = valueOf(in[i]);
    const int b = valueOf(in[i + 1]);
    const int c = valueOf(in[i + 2]);
    const int d = valueOf(in[i + 3]);
    if ((a | b | c | d) < 0) return std::nullopt;
    const unsigned group = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6) | unsigned(d);
    *out++ = static_cast<char>(group >> 16);
    *out++ = static_cast<char>(group >> 8);
    *out++ = static_cast<char>(group);
  }
  if (padding > 0) {
    const int a = valueOf(in[whole]);
    const int b = valueOf(in[whole + 1]);
    const int c = padding == 1 ? valueOf(in[whole + 2]) : 0;
    if ((a | b | c) < 0) return std::nullopt;
    const unsigned group = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6);
    *out++ = static_cast<char>(group >> 16);
    if (padding == 1) *out++ = static_cast<char>(group >> 8);
  }
  return bytes;
}

}  // namespace foundation
