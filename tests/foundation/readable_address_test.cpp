#include "foundation/readable_address.h"
#include "foundation/url.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct ShownCase {
  const char* encoded;
  const char* shown;
};

// Addresses in the form the web engine reports them, and as the address field, tooltips and lists show
// them.
constexpr ShownCase kShownCases[] = {
    {"http://h.test/v/caf%C3%A9.html", "http://h.test/v/café.html"},
    {"https://hi.example/wiki/%E0%A4%AD%E0%A4%BE%E0%A4%B0%E0%A4%A4", "https://hi.example/wiki/भारत"},
    {"https://ru.example/wiki/%D0%A0%D0%BE%D1%81%D1%81%D0%B8%D1%8F?q=%D0%BA%D0%BE%D1%82&n=1#%C3%A9t%C3%A9",
     "https://ru.example/wiki/Россия?q=кот&n=1#été"},
    {"http://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C", "http://xn--e1afmkfd.xn--p1ai/путь"},
    {"http://h.test/%F0%9F%98%80/e%CC%81", "http://h.test/😀/e\u0301"},
    // Every ASCII escape stays: a space, a slash, a "?" or a "%" shown would change what the address says.
    {"http://h.test/My%20Doc.html", "http://h.test/My%20Doc.html"},
    {"http://h.test/a%2Fb%3Fc%23d%25e%41", "http://h.test/a%2Fb%3Fc%23d%25e%41"},
    // Spaces, controls, invisible and direction marks.
    {"http://h.test/a%C2%A0b%E3%80%80c%E2%80%A8d%C2%85e%C2%9Bf",
     "http://h.test/a%C2%A0b%E3%80%80c%E2%80%A8d%C2%85e%C2%9Bf"},
    {"http://h.test/%E2%80%AEfdp.exe%E2%80%8F%E2%81%A6%E2%80%8B%EF%BB%BF",
     "http://h.test/%E2%80%AEfdp.exe%E2%80%8F%E2%81%A6%E2%80%8B%EF%BB%BF"},
    // What passes for a slash, a backslash or a dot, and blanks that count as letters.
    {"http://h.test/bank.example%E2%88%95login%E2%81%84x%EF%BC%8Fy%EF%BC%BCz",
     "http://h.test/bank.example%E2%88%95login%E2%81%84x%EF%BC%8Fy%EF%BC%BCz"},
    {"http://h.test/a%E2%80%A4b%EF%BC%8Ec%E3%80%82d%E3%85%A4e%E2%A0%80f",
     "http://h.test/a%E2%80%A4b%EF%BC%8Ec%E3%80%82d%E3%85%A4e%E2%A0%80f"},
    // Variation selectors and other marks drawn as nothing: shown, the address would read "/vs.html".
    {"http://h.test/vs%EF%B8%8F.html", "http://h.test/vs%EF%B8%8F.html"},
    {"http://h.test/v%E1%A0%8Bs%F3%A0%84%80.html", "http://h.test/v%E1%A0%8Bs%F3%A0%84%80.html"},
    // Marks that show are letters: a Devanagari vowel sign, a Latin accent.
    {"http://h.test/%E0%A4%95%E0%A4%BF/a%CC%88", "http://h.test/कि/a\u0308"},
    // Private use and noncharacters.
    {"http://h.test/%EE%80%80%EF%B7%90", "http://h.test/%EE%80%80%EF%B7%90"},
    // Escapes that are no UTF-8 (cut, overlong, a surrogate, a byte no sequence starts with) stay as they
    // are; the valid character before them is shown.
    {"http://h.test/%C3%A9%C3", "http://h.test/é%C3"},
    {"http://h.test/%C3%28%E2%82%AC%E2%82", "http://h.test/%C3%28€%E2%82"},
    {"http://h.test/%C0%AF%ED%A0%80%FF%80", "http://h.test/%C0%AF%ED%A0%80%FF%80"},
    // Escapes in lower case would come back in upper case: they stay.
    {"http://h.test/caf%c3%a9%C3%a9", "http://h.test/caf%c3%a9%C3%a9"},
    {"http://h.test/%", "http://h.test/%"},
};

TEST(ReadableAddress, ShowsTheLettersOfEscapesAndNothingThatMisleads) {
  for (const ShownCase& c : kShownCases) {
    EXPECT_EQ(foundation::readableAddress(QString::fromUtf8(c.encoded)), QString::fromUtf8(c.shown))
        << c.encoded;
  }
}

// Default_Ignorable_Code_Point, as Unicode's DerivedCoreProperties.txt (Unicode 15.0) lists it.
constexpr std::pair<char32_t, char32_t> kDefaultIgnorable[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
    {0x180B, 0x180D},   {0x180E, 0x180E},   {0x180F, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2065, 0x2065},   {0x2066, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE0000}, {0xE0001, 0xE0001}, {0xE0002, 0xE001F}, {0xE0020, 0xE007F}, {0xE0080, 0xE00FF},
    {0xE0100, 0xE01EF}, {0xE01F0, 0xE0FFF},
};

// A character that draws as nothing would make two addresses look the same: every one stays escaped.
TEST(ReadableAddress, EveryCharacterDrawnAsNothingStaysEscaped) {
  for (const auto& [first, last] : kDefaultIgnorable) {
    for (char32_t c = first; c <= last; ++c) {
      const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8().toPercentEncoding();
      const QString encoded =
          QStringLiteral("http://h.test/vs") + QString::fromLatin1(bytes) + QStringLiteral(".html");
      EXPECT_EQ(foundation::readableAddress(encoded), encoded) << std::hex << static_cast<unsigned>(c);
    }
  }
}

// What the field shows, read back as an address when the user presses Enter, is the address it showed.
TEST(ReadableAddress, TheShownFormReadsBackAsTheSameAddress) {
  for (const ShownCase& c : kShownCases) {
    const QString encoded = QString::fromUtf8(c.encoded);
    const std::optional<QUrl> shown = foundation::parseUrl(foundation::readableAddress(encoded));
    const std::optional<QUrl> original = foundation::parseUrl(encoded);
    ASSERT_EQ(shown.has_value(), original.has_value()) << c.encoded;
    if (!shown) continue;
    EXPECT_EQ(foundation::normalizedUrlText(*shown), foundation::normalizedUrlText(*original)) << c.encoded;
  }
}

}  // namespace
