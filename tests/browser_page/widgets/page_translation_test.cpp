/*
 * Checks how a tab's address becomes the address of its translation. pageUrlFor first settles
 * which page may be handed to the service, or refuses with an empty optional, and translationUrl
 * then wraps that page into the service's address. The refusals are driven by a table of cases;
 * the address format, the language codes and the recognition of translated tabs have tests of
 * their own.
 */
#include "varnel/browser/page_translation.h"

#include <gtest/gtest.h>

namespace {

using varnel::browser::PageTranslation;

const QUrl kService(QStringLiteral("https://translate.google.com"));

// One row of the table: the address a tab holds and the page expected from it, in fully encoded
// form.
struct PageCase {
  const char* tabUrl;
  const char* page;  // nullptr: refused
};

class PageUrlTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageUrlTest, PublicPagesPassAndPrivateOnesAreRefused) {
  const PageCase& c = GetParam();
  const std::optional<QUrl> page = PageTranslation::pageUrlFor(QString::fromUtf8(c.tabUrl), kService);
  // The message reads the page only when the expectation has failed, and then the optional does
  // hold a value.
  if (!c.page) {
    EXPECT_FALSE(page) << c.tabUrl << " gave " << page->toString().toStdString();
    return;
  }
  // Must be an ASSERT, as the next line dereferences the optional.
  ASSERT_TRUE(page) << c.tabUrl;
  EXPECT_EQ(page->toString(QUrl::FullyEncoded), QString::fromUtf8(c.page));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageUrlTest,
    ::testing::Values(
        PageCase{"https://news.example/a/b?x=1&y=two", "https://news.example/a/b?x=1&y=two"},
        PageCase{"https://news.example/a#part", "https://news.example/a#part"},
        PageCase{"http://127.0.0.1:8080/page", "http://127.0.0.1:8080/page"},
        PageCase{"https://user:pw@news.example/a", nullptr},
        PageCase{"https://news.example/a?access_token=abc", nullptr},
        PageCase{"https://news.example/a?email=me%40x.example", nullptr},
        PageCase{"https://news.example/a?utm_source=mail&q=1", "https://news.example/a?utm_source=mail&q=1"},
        PageCase{"ftp://news.example/file", nullptr}, PageCase{"about:blank", nullptr},
        PageCase{"not a url", nullptr},
        // A tab already showing a translation: the page is its "u", never wrapped twice.
        PageCase{
            "https://translate.google.com/translate?sl=auto&tl=hi&u=https%3A%2F%2Fnews.example%2Fa%3Fx%3D1",
            "https://news.example/a?x=1"},
        PageCase{"https://translate.google.com/translate?sl=auto&tl=hi", nullptr},
        PageCase{"https://translate.google.com/translate?u=https%3A%2F%2Fnews.example%2F%3Ftoken%3Ds",
                 nullptr}));

TEST(PageTranslationTest, TranslationAddressKeepsItsKeysInOrderWithThePageEncoded) {
  const QUrl page(QStringLiteral("https://news.example/a b?x=1&y=2#top"));
  // The page is encoded as one query value. Its & becomes %26, so y=2 stays within "u" instead of
  // turning into a key of the service, and # becomes %23. The space is already %20 in the page's
  // own address, so its percent sign is encoded again, giving %2520.
  EXPECT_EQ(
      PageTranslation::translationUrl(kService, QStringLiteral("hi"), page).toString(QUrl::FullyEncoded),
      QStringLiteral(
          "https://translate.google.com/translate?sl=auto&tl=hi&u=https%3A%2F%2Fnews.example%2Fa%2520b"
          "%3Fx%3D1%26y%3D2%23top"));
  const QUrl local(QStringLiteral("http://localhost:4567"));
  EXPECT_EQ(PageTranslation::translationUrl(local, QStringLiteral("pt-BR"),
                                            QUrl(QStringLiteral("http://127.0.0.1/p")))
                .toString(QUrl::FullyEncoded),
            QStringLiteral("http://localhost:4567/translate?sl=auto&tl=pt-BR&u=http%3A%2F%2F127.0.0.1%2Fp"));
}

TEST(PageTranslationTest, TargetsAreTwoOrThreeLettersWithAnOptionalRegion) {
  for (const char* good : {"hi", "HI", "fil", "pt-BR", "zh-Hant"})
    EXPECT_TRUE(PageTranslation::validTarget(good)) << good;
  // The region is bounded at both ends: BR and Hant pass above, B and Hantx fail here. The last
  // entry would slip a second "u" into the translation address if it were accepted.
  for (const char* bad : {"", "h", "hind", "pt-", "pt-B", "zh-Hantx", "h1", "pt_BR", "hi&u=x"})
    EXPECT_FALSE(PageTranslation::validTarget(bad)) << bad;
}

TEST(PageTranslationTest, ATabCountsAsTranslatedWhileItsAddressHoldsTheServiceHost) {
  EXPECT_TRUE(
      PageTranslation::isTranslated(QStringLiteral("https://translate.google.com/translate?u=x"), kService));
  EXPECT_FALSE(PageTranslation::isTranslated(QStringLiteral("https://news.example/"), kService));
}

}  // namespace
