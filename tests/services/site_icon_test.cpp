/*
 * Checks the letter and colour drawn for a site without an icon, and when the widget switches from
 * that monogram to a real image. A fake source hands out whatever bytes the test puts in it, and
 * its updated signal tells the widget to look again for a host.
 */
#include "varnel/browser/widgets/site_icon.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using varnel::browser::DomainMonogram;
using varnel::browser::SiteIcon;

struct LetterCase {
  const char* url;
  const char* letter;
};

class MonogramLetter : public ::testing::TestWithParam<LetterCase> {};

TEST_P(MonogramLetter, Letter) {
  EXPECT_EQ(DomainMonogram::letter(GetParam().url), QString::fromUtf8(GetParam().letter));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MonogramLetter,
    ::testing::Values(LetterCase{"https://example.com/", "E"}, LetterCase{"https://www.wiki.org/", "W"},
                      LetterCase{"https://9gag.com/", "9"}, LetterCase{"https://_dmarc.example/", "#"},
                      LetterCase{"https://пример.рф/", "X"}, LetterCase{"https://www.com/", "W"},
                      LetterCase{"https://www.xn--btwarden-tkb.com/", "X"}, LetterCase{"", ""},
                      LetterCase{"about:blank", ""}));

TEST(MonogramColor, StableAndLighterInTheDark) {
  EXPECT_EQ(DomainMonogram::color("https://example.com/a", false),
            DomainMonogram::color("https://example.com/b", false));
  // "a" hashes to 97, entry 1 of the palette.
  EXPECT_EQ(DomainMonogram::color("https://a/", false), QColor(0x0E, 0xA5, 0xE9));
  // Matches the light colour with 8 percent white mixed in: red goes from 14 to 14 + 0.08 * 241,
  // about 33 or 0x21, and green from 165 to 172 or 0xAC.
  EXPECT_EQ(DomainMonogram::color("https://a/", true), QColor(0x21, 0xAC, 0xEB));
}

class FakeIcons : public varnel::services::FaviconSource {
 public:
  std::optional<QByteArray> iconFor(const QString& url) override {
    asked.append(url);
    return icon;
  }
  std::optional<QByteArray> icon;
  QStringList asked;
};

QByteArray pngBytes() {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST(SiteIconWidget, ShowsTheIconOnceItsHostIsAnnounced) {
  FakeIcons icons;
  SiteIcon view(&icons, "https://www.example.com/page", 24, false);
  EXPECT_FALSE(view.showsImage());
  icons.icon = pngBytes();
  emit icons.updated("other.example");
  EXPECT_FALSE(view.showsImage());
  emit icons.updated("example.com");
  EXPECT_TRUE(view.showsImage());
  EXPECT_EQ(view.grab().size(), QSize(24, 24));
}

TEST(SiteIconWidget, UndecodableBytesShowTheMonogram) {
  FakeIcons icons;
  // The length counts the byte 0x89, "PNG", a space and "broken": 1 + 3 + 1 + 6 = 11.
  icons.icon = QByteArray("\x89PNG broken", 11);
  SiteIcon view(&icons, "https://example.com/", 24, true);
  EXPECT_FALSE(view.showsImage());
  EXPECT_FALSE(view.grab().isNull());
}

}  // namespace
