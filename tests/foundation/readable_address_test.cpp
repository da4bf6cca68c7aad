#include "foundation/readable_address.h"
#include "foundation/url.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

#include <span>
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
    {"http://h.test/%C3%28%D0%B4%E2%82", "http://h.test/%C3%28д%E2%82"},
    {"http://h.test/%C0%AF%ED%A0%80%FF%80", "http://h.test/%C0%AF%ED%A0%80%FF%80"},
    // Escapes in lower case would come back in upper case: they stay.
    {"http://h.test/caf%c3%a9%C3%a9", "http://h.test/caf%c3%a9%C3%a9"},
    {"http://h.test/%", "http://h.test/%"},
    // Look-alikes of a delimiter, by compatibility form or as a known confusable, stay escaped: shown, the
    // first reads "/bankノlogin丿secure", the next "/a？next=bank.example＃top" and "/payɁid=＠bank.example".
    {"http://h.test/bank%E3%83%8Elogin%E4%B8%BFsecure", "http://h.test/bank%E3%83%8Elogin%E4%B8%BFsecure"},
    {"http://h.test/a%EF%BC%9Fnext=bank.example%EF%BC%83top",
     "http://h.test/a%EF%BC%9Fnext=bank.example%EF%BC%83top"},
    {"http://h.test/pay%C9%81id=%EF%BC%A0bank.example", "http://h.test/pay%C9%81id=%EF%BC%A0bank.example"},
    {"http://h.test/a%EF%BC%9Ab%CA%94c%EF%BC%85d%D9%AAe%E2%88%B6f",
     "http://h.test/a%EF%BC%9Ab%CA%94c%EF%BC%85d%D9%AAe%E2%88%B6f"},
    // A character whose compatibility form is such a look-alike: the half-width "ﾉ" is "ノ", a confusable of
    // "/", so shown this reads "/www.bank.example/signin/account".
    {"http://h.test/www.bank.example%EF%BE%89signin%EF%BE%89account",
     "http://h.test/www.bank.example%EF%BE%89signin%EF%BE%89account"},
    // Punctuation and symbols of every shape stay escaped, not only the known look-alikes: shown, these read
    // as "\", "/", "%", "/", ".", ".", ".", "#", "?", ",", ",", "&", "=", ":", "#" and "?". So does a letter
    // of a script in limited use drawn as a small slash ("ᐟ", a syllabic final).
    {"http://h.test/a%E2%95%B2b%E2%B9%8Ac%E2%B8%93d%E1%90%9Fe%E2%80%A7f%C2%B7g%E3%83%BBh",
     "http://h.test/a%E2%95%B2b%E2%B9%8Ac%E2%B8%93d%E1%90%9Fe%E2%80%A7f%C2%B7g%E3%83%BBh"},
    {"http://h.test/a%E2%99%AFb%D8%9Fc%D9%ABd%D9%ACe%EF%BC%86f%EF%BC%9Dg%E2%A6%82h%E2%8C%97i%E2%9D%93j",
     "http://h.test/a%E2%99%AFb%D8%9Fc%D9%ABd%D9%ACe%EF%BC%86f%EF%BC%9Dg%E2%A6%82h%E2%8C%97i%E2%9D%93j"},
    {"http://h.test/login%D8%9Fnext=bank.example", "http://h.test/login%D8%9Fnext=bank.example"},
    // Letters of everyday scripts, by themselves or by their compatibility form, digits and picture emoji
    // read as themselves.
    {"http://h.test/%C3%A9%C3%9F%C3%BC/%D0%B4%E4%B8%AD%F0%9F%98%80/%EF%BD%82%EF%BD%81%EF%BD%8E%EF%BD%8B/"
     "%E0%A4%95%E0%A4%BF",
     "http://h.test/éßü/д中😀/ｂａｎｋ/कि"},
    // A mark drawn through the letter before it reads as a slash; a mark after an escape would sit on it.
    {"http://h.test/a%CC%B8b%E2%83%A5c%2F%CC%81", "http://h.test/a%CC%B8b%E2%83%A5c%2F%CC%81"},
    // Right-to-left text is shown inside its own segment: the host comes first and the segments keep their
    // order, each "/" between two left-to-right marks.
    {"http://127.0.0.1:8080/%D8%AD/www.bank.example/signin",
     "http://127.0.0.1:8080\u200E/\u200E\u062D\u200E/\u200Ewww.bank.example\u200E/\u200Esignin"},
    {"http://[::1]:8080/%D8%AD/www.bank.example/signin",
     "http://[::1]:8080\u200E/\u200E\u062D\u200E/\u200Ewww.bank.example\u200E/\u200Esignin"},
    {"http://h.test/x/%D8%A7/1.2.3.4/%D8%A8/login",
     "http://h.test\u200E/\u200Ex\u200E/\u200E\u0627\u200E/\u200E1.2.3.4\u200E/\u200E\u0628\u200E/"
     "\u200Elogin"},
    {"http://h.test/%D7%A9%D7%9C%D7%95%D7%9D?q=%D9%A1&x=1#%D8%A3",
     "http://h.test\u200E/\u200E\u05E9\u05DC\u05D5\u05DD\u200E?\u200Eq\u200E=\u200E\u0661\u200E&"
     "\u200Ex\u200E=\u200E1\u200E#\u200E\u0623"},
};

// The same addresses as a person edits, selects and copies them: no marks, so right-to-left letters, which
// would carry the segments around them out of order, stay escaped; every other letter shows.
constexpr ShownCase kEditableCases[] = {
    {"https://ru.example/wiki/%D0%A0%D0%BE%D1%81%D1%81%D0%B8%D1%8F?q=%D0%BA%D0%BE%D1%82",
     "https://ru.example/wiki/Россия?q=кот"},
    {"http://127.0.0.1:8080/%D8%AD/www.bank.example/signin",
     "http://127.0.0.1:8080/%D8%AD/www.bank.example/signin"},
    {"http://h.test/x/%D8%A7/1.2.3.4/%D8%A8/login", "http://h.test/x/%D8%A7/1.2.3.4/%D8%A8/login"},
    {"http://h.test/%D7%A9%D7%9C%D7%95%D7%9D/%D9%A1/caf%C3%A9",
     "http://h.test/%D7%A9%D7%9C%D7%95%D7%9D/%D9%A1/café"},
    // A mark after a right-to-left letter kept escaped stays escaped with it.
    {"http://h.test/%D8%A8%D9%8E", "http://h.test/%D8%A8%D9%8E"},
    {"http://h.test/bank%E3%83%8Elogin", "http://h.test/bank%E3%83%8Elogin"},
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

TEST(ReadableAddress, AnEditedAddressHoldsNoMarksAndKeepsRightToLeftLettersEscaped) {
  for (const ShownCase& c : kEditableCases) {
    EXPECT_EQ(foundation::editableAddress(QString::fromUtf8(c.encoded)), QString::fromUtf8(c.shown))
        << c.encoded;
  }
}

// What the field holds while editing, read back as an address when the user presses Enter or pastes it,
// is the address it showed; so is the address with its letters shown, as a person types it.
TEST(ReadableAddress, TheEditableFormAndTheLettersReadBackAsTheSameAddress) {
  for (const auto& cases :
       {std::span<const ShownCase>(kShownCases), std::span<const ShownCase>(kEditableCases)}) {
    for (const ShownCase& c : cases) {
      const QString encoded = QString::fromUtf8(c.encoded);
      const std::optional<QUrl> original = foundation::parseUrl(encoded);
      for (const QString& read :
           {foundation::editableAddress(encoded), foundation::readableLetters(encoded)}) {
        const std::optional<QUrl> shown = foundation::parseUrl(read);
        ASSERT_EQ(shown.has_value(), original.has_value()) << c.encoded;
        if (!shown) continue;
        EXPECT_EQ(foundation::normalizedUrlText(*shown), foundation::normalizedUrlText(*original))
            << c.encoded;
      }
    }
  }
}

}  // namespace
