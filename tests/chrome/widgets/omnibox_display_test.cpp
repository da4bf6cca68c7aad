/*
 * Checks the text rules of the address field: an address is shown wide or compact, opened for
 * editing, fitted to a pixel width, or cut to a bounded length. Nearly all of it is static calls
 * compared with tables of expected results, so no field or button is built. boundedAddress and
 * displayAddress are also run one after the other, since the compact form must still find the host
 * in what the cut left. The rest covers the arrow keys moving through the suggestions, the short
 * texts around the field, and the icon chosen for a search engine id.
 */
#include "varnel/browser/widgets/omnibox_display.h"
#include "varnel/browser/widgets/search_engine_selector.h"

#include <gtest/gtest.h>

namespace {

using varnel::browser::OmniboxDisplay;

struct AddressCase {
  const char* address;
  // True keeps host, port, path and query and drops a leading http or https scheme; false shows
  // the host alone where one can be found.
  bool wide;
  const char* shown;
};

TEST(OmniboxDisplayTest, DisplayAddress) {
  const AddressCase cases[] = {
      {"", true, ""},
      {"varnel://home", true, ""},
      {"varnel://home", false, ""},
      {"https://www.example.com/", true, "www.example.com"},
      {"http://example.com/docs/", true, "example.com/docs"},
      {"https://example.com/a//", true, "example.com/a/"},
      {"ftp://https://x/", true, "ftp://https://x"},
      {"https://http://x", true, "http://x"},
      {"https://www.example.com/path?q=1", false, "example.com"},
      {"https://news.www.example.com/", false, "news.www.example.com"},
      {"https://paypal.www.com/login", false, "paypal.www.com"},
      {"http://xn--80ak6aa92e.com/", false, "xn--80ak6aa92e.com"},
      {"http://www./", false, "www."},
      {"https://www.com/", false, "www.com"},
      {"http://xn--80ak6aa92e.com/", true, "xn--80ak6aa92e.com"},
      {"about:blank", false, ""},
      {"http://exa mple.com/%zz", false, "http://exa mple.com/%zz"},
      // A path as people read it; the host as it was.
      {"http://xn--e1afmkfd.xn--p1ai/wiki/%D0%A0%D0%BE%D1%81%D1%81%D0%B8%D1%8F", true,
       "xn--e1afmkfd.xn--p1ai/wiki/Россия"},
      {"https://d.example/My%20caf%C3%A9%E2%88%95x.html?q=%C3%A9", true,
       "d.example/My%20café%E2%88%95x.html?q=é"},
      {"https://www.d.example/caf%C3%A9", false, "d.example"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OmniboxDisplay::displayAddress(QString::fromUtf8(c.address), c.wide),
              QString::fromUtf8(c.shown))
        << c.address << (c.wide ? " wide" : " compact");
  }
}

// Unlike the shown form, the text to edit keeps its scheme. An internal page gives an empty field,
// and the space stays %20, so the text never holds a bare space.
TEST(OmniboxDisplayTest, EditingStartsFromTheAddressAsPeopleReadIt) {
  EXPECT_EQ(OmniboxDisplay::editAddress(QStringLiteral("varnel://home")), QString());
  EXPECT_EQ(OmniboxDisplay::editAddress(QStringLiteral("https://d.example/caf%C3%A9%20x.html")),
            QStringLiteral("https://d.example/café%20x.html"));
}

// On a system with no font for Devanagari its letters would draw as boxes, and so would the host's digits
// laid out in one run with them: they stay escaped, the letters of other scripts are shown.
TEST(OmniboxDisplayTest, LettersNoFontDrawsStayEscapedWhileTheRestIsShown) {
  // Stands in for the font check: it refuses the Devanagari block, U+0900 to U+097F, and accepts
  // every other character. Both letters escaped in the path below, U+092D and U+093E, fall inside
  // it.
  const auto noDevanagari = [](char32_t c) { return c < 0x0900 || c > 0x097F; };
  const QString address = QStringLiteral("http://127.0.0.1:8732/%E0%A4%AD%E0%A4%BE/caf%C3%A9.html?q=%D0%BA");
  const QString shown = QStringLiteral("127.0.0.1:8732/%E0%A4%AD%E0%A4%BE/café.html?q=к");
  EXPECT_EQ(OmniboxDisplay::displayAddress(address, true, noDevanagari), shown);
  // Both forms must escape the same letters; they differ here only by the scheme.
  EXPECT_EQ(OmniboxDisplay::editAddress(address, noDevanagari), QStringLiteral("http://") + shown);
  EXPECT_EQ(OmniboxDisplay::displayAddress(address, true), QStringLiteral("127.0.0.1:8732/भा/café.html?q=к"));
}

// The tails of the first three rows name another site. Had the fit kept the end or the middle, the
// field would show that name in place of the host the address really leads to.
TEST(OmniboxDisplayTest, ALongAddressReadsFromItsStartWithTheHostAlwaysShown) {
  QFont font;
  // A size in pixels keeps the text from growing with the screen's resolution, as a size in points
  // would.
  font.setPixelSize(15);
  const QFontMetrics metrics(font);
  const QString slashes(250, u'/');
  const QString ellipsis(QChar(0x2026));
  struct Case {
    QString display;
    QString keeps;  // what the fitted text starts with
    // Whether the text was too wide and so ends in an ellipsis; a text that fits must come back
    // without one.
    bool cut;
  };
  const Case cases[] = {
      {QStringLiteral("evil.example") + slashes + QStringLiteral("https://secure.bank.example/login"),
       QStringLiteral("evil.example/"), true},
      {QStringLiteral("evil.example/?next=") + QString(300, u'x') + QStringLiteral("&bank.example"),
       QStringLiteral("evil.example/?next=xx"), true},
      {QStringLiteral("evil.example#") + QString(300, u'#') + QStringLiteral("secure.bank.example"),
       QStringLiteral("evil.example#"), true},
      {QStringLiteral("evil.example:8443/a/b"), QStringLiteral("evil.example:8443/a/b"), false},
      {QStringLiteral("file:///home/user/") + QString(200, u'd') + QStringLiteral("/page.html"),
       QStringLiteral("file:///home/user/dd"), true},
  };
  const int width = 400;
  for (const Case& c : cases) {
    const QString fitted = OmniboxDisplay::fitAddress(c.display, width, metrics);
    EXPECT_TRUE(fitted.startsWith(c.keeps)) << fitted.toStdString();
    // The ellipsis counts towards the width too, so room for it has to be set aside before the
    // cut.
    EXPECT_LE(metrics.horizontalAdvance(fitted), width) << fitted.toStdString();
    EXPECT_EQ(fitted.endsWith(ellipsis), c.cut) << fitted.toStdString();
  }
  // A host too long for the field keeps its end, where the site's own domain is.
  const QString host = QString(200, u'a') + QStringLiteral(".secure.bank.example");
  // Here the cut moves to the front: the ellipsis replaces the leading letters, and "/login" goes
  // as well, so the text ends with the domain.
  const QString fitted = OmniboxDisplay::fitAddress(host + QStringLiteral("/login"), width, metrics);
  EXPECT_TRUE(fitted.startsWith(ellipsis)) << fitted.toStdString();
  EXPECT_TRUE(fitted.endsWith(QStringLiteral(".secure.bank.example"))) << fitted.toStdString();
}

TEST(OmniboxDisplayTest, ABoundedAddressKeepsItsHostAndAStartThatParsesTheSame) {
  // The limit counts UTF-16 units from the end of the host, so a long host does not use it up.
  const qsizetype after = OmniboxDisplay::kMaxLengthAfterHost;
  const QString host = QStringLiteral("https://www.example.com");
  const QString longHost = QStringLiteral("https://") + QString(900, u'h') + QStringLiteral(".example");
  // One character held as two UTF-16 units, so a cut at a fixed count can land between its halves.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  struct Case {
    QString address;
    QString bounded;
  };
  // The slash, "?" or "#" that ends the host counts as the first unit kept, hence after - 1
  // letters behind "/" or "?". In "data:text/plain," the count starts at the slash: "/plain,"
  // takes 7, leaving after - 7. With after - 2 slashes before "%41" only "%4" would fit, so the
  // whole escape goes and the result is two units short of the limit.
  const Case cases[] = {
      {host + QStringLiteral("/short"), host + QStringLiteral("/short")},
      {host + QString(after, u'/'), host + QString(after, u'/')},
      {host + QStringLiteral("/") + QString(3 * after, u'a'),
       host + QStringLiteral("/") + QString(after - 1, u'a')},
      {longHost + QStringLiteral("?") + QString(3 * after, u'q'),
       longHost + QStringLiteral("?") + QString(after - 1, u'q')},
      {QStringLiteral("data:text/plain,") + QString(3 * after, u'd'),
       QStringLiteral("data:text/plain,") + QString(after - 7, u'd')},
      // Too long for a host: cut like the rest.
      {QStringLiteral("about:") + QString(3 * after, u'x'),
       QStringLiteral("about:") + QString(after - 6, u'x')},
      // Neither an escape nor a character is split.
      {host + QString(after - 2, u'/') + QStringLiteral("%41") + QString(after, u'a'),
       host + QString(after - 2, u'/')},
      {host + QString(after - 1, u'/') + QStringLiteral("%41") + QString(after, u'a'),
       host + QString(after - 1, u'/')},
      {host + QString(after - 1, u'/') + emoji + QString(after, u'a'), host + QString(after - 1, u'/')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OmniboxDisplay::boundedAddress(c.address), c.bounded) << c.address.left(40).toStdString();
  }
  // The compact layout still finds the host in what is kept.
  const QString huge = host + QStringLiteral("/%41") + QString(2 * 1024 * 1024, u'a');
  EXPECT_EQ(OmniboxDisplay::displayAddress(OmniboxDisplay::boundedAddress(huge), false), "example.com");
}

// Indexes 0 to rows - 1 are the suggestions, index rows is the ask row when there is one, and -1
// means nothing is highlighted. Steps wrap round: with 3 rows, up from 0 lands on the ask row at
// 3, and down from 3 returns to 0. From -1, up picks the last suggestion, 2, not the ask row. With
// neither suggestions nor ask row the result stays -1.
TEST(OmniboxDisplayTest, HighlightStepping) {
  struct Case {
    int highlighted, rows;
    bool askRow;
    int step, next;
  } const cases[] = {
      {-1, 3, true, -1, 2},
      {2, 3, true, -1, 1},
      {3, 3, true, 1, 0},
      {-1, 3, true, 1, 0},
      {0, 3, true, -1, 3},
      {-1, 0, true, 1, 0},
      {-1, 0, true, -1, 0},
      {0, 0, true, 1, 0},
      {2, 3, true, 1, 3},
      // Without the ask row the keys go round the rows alone: Down then Up picks the last row.
      {-1, 2, false, 1, 0},
      {0, 2, false, -1, 1},
      {1, 2, false, 1, 0},
      {-1, 2, false, -1, 1},
      {-1, 0, false, 1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OmniboxDisplay::stepHighlight(c.highlighted, c.rows, c.askRow, c.step), c.next)
        << c.highlighted << " rows " << c.rows << " ask " << c.askRow << " step " << c.step;
  }
}

TEST(OmniboxDisplayTest, TabCounterAndTexts) {
  // Negative counts show as 0, and from 100 on the counter stops at "99+" while the tooltip still
  // gives the full number.
  const std::pair<int, const char*> counts[] = {{-3, "0"}, {0, "0"}, {99, "99"}, {100, "99+"}, {250, "99+"}};
  for (const auto& [count, text] : counts) EXPECT_EQ(OmniboxDisplay::tabCountText(count), text) << count;
  EXPECT_EQ(OmniboxDisplay::openTabsTooltip(250), "Open tabs (250)");
  EXPECT_EQ(OmniboxDisplay::openTabsTooltip(-1), "Open tabs (0)");
  EXPECT_EQ(OmniboxDisplay::hint(true, true, 500), "Search privately");
  // 260 is the narrowest value that gets the long hint; one less gives the short one.
  EXPECT_EQ(OmniboxDisplay::hint(false, false, 260), "Search or enter address");
  EXPECT_EQ(OmniboxDisplay::hint(false, false, 259), "Search or URL");
  EXPECT_EQ(OmniboxDisplay::siteInformationTooltip(false, false),
            "Site information · Connection is not HTTPS");
}

// Ids are trimmed, compared without regard to case and matched anywhere in the text. The order of
// the checks decides, not the place in the id: "bingolvek" gets the olvek icon though "bing" comes
// first in it. An empty id falls back to the google icon.
TEST(SearchEngineSelectorTest, EngineAssetFirstMatchWins) {
  const std::pair<const char*, const char*> cases[] = {
      {"duckduckgo", "assets/icons/duckduckgo.png"}, {"  Bing ", "assets/icons/bing.png"},
      {"xbingx", "assets/icons/bing.png"},           {"brave-bing", "assets/icons/brave.png"},
      {"google", "assets/icons/google.png"},         {"", "assets/icons/google.png"},
      {"OlvekSearch", "assets/icons/olvek_ai.png"},  {"varnel", "assets/icons/olvek_ai.png"},
      {"bingolvek", "assets/icons/olvek_ai.png"},
  };
  for (const auto& [id, asset] : cases)
    EXPECT_EQ(varnel::browser::SearchEngineSelectorButton::getEngineAsset(QString::fromUtf8(id)), asset)
        << id;
}

}  // namespace
