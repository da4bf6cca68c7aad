/*
 * Checks the wording, colour and badge of the privacy panel, which PrivacyPanelContent::of works
 * out from two inputs: the page's address with its private flag, and the facts about request
 * blocking. The first test keeps the facts at their defaults and takes the address through the
 * internal, unencrypted and encrypted cases. The table then keeps the private flag off and varies
 * facts and host, to see which sentence the blocking note begins with.
 */
#include "varnel/browser/privacy_panel_content.h"

#include "print_qstring.h"

#include <gtest/gtest.h>

namespace varnel::browser {
namespace {

using Case = PrivacyPanelContent::Case;

TEST(PrivacyPanelContentTest, TellsTheThreeCasesApart) {
  const BlockingFacts off;
  const PrivacyPanelContent home = PrivacyPanelContent::of({QString(), false}, off);
  EXPECT_EQ(home.state, Case::internal);
  EXPECT_EQ(home.subtitle, QStringLiteral("VARNEL Home"));
  EXPECT_EQ(home.connectionText, QStringLiteral("This is a page VARNEL serves itself"));
  EXPECT_EQ(home.badge, QStringLiteral("VARNEL"));
  EXPECT_EQ(home.securityLabel, QStringLiteral("VARNEL page"));
  EXPECT_EQ(PrivacyPanelContent::of({QStringLiteral("varnel://home"), false}, off).state, Case::internal);

  const PrivacyPanelContent plain = PrivacyPanelContent::of({QStringLiteral("http://a.test/x"), true}, off);
  EXPECT_EQ(plain.state, Case::unencrypted);
  EXPECT_EQ(plain.statusArgb, 0xFFDC2626u);
  EXPECT_EQ(plain.subtitle, QStringLiteral("a.test • Private tab"));
  EXPECT_EQ(plain.badge, QStringLiteral("Warning"));
  // An ASSERT, because the lines after it dereference the optional.
  ASSERT_TRUE(plain.privateNote.has_value());
  // Private downloads are listed while a private tab is open and their files stay: the note says so
  // rather than claiming they are kept out of downloads.
  EXPECT_FALSE(plain.privateNote->contains(QStringLiteral("downloads and saved sessions")));
  EXPECT_TRUE(plain.privateNote->contains(
      QStringLiteral("Their downloads are listed only while a private tab is open, and the files stay in the "
                     "Private folder of your Downloads folder.")));

  const PrivacyPanelContent secure = PrivacyPanelContent::of({QStringLiteral("https://a.test/"), false}, off);
  EXPECT_EQ(secure.state, Case::encrypted);
  EXPECT_EQ(secure.statusArgb, 0xFF16A34Au);
  EXPECT_EQ(secure.connectionText, QStringLiteral("Encrypted connection (HTTPS)"));
  EXPECT_EQ(secure.badge, QStringLiteral("Secure"));
  EXPECT_FALSE(secure.privateNote.has_value());

  // With no host to show, the subtitle falls back to "web". Only HTTPS earns the encrypted case
  // here, so a blank page lands with plain HTTP.
  const PrivacyPanelContent blank = PrivacyPanelContent::of({QStringLiteral("about:blank"), false}, off);
  EXPECT_EQ(blank.state, Case::unencrypted);
  EXPECT_EQ(blank.subtitle, QStringLiteral("web"));
}

struct BlockingCase {
  BlockingFacts facts;
  const char* url;
  // Has to run past "Request blocking is on", which two of the sentences share: the ": " or ", but
  // this site" after it tells them apart.
  const char* starts;
};

class BlockingNoteTest : public ::testing::TestWithParam<BlockingCase> {};

TEST_P(BlockingNoteTest, FollowsWhatTheAdBlockServiceReports) {
  const BlockingCase& c = GetParam();
  const PrivacyPanelContent content = PrivacyPanelContent::of({QString::fromUtf8(c.url), false}, c.facts);
  EXPECT_TRUE(content.blockingNote.startsWith(QString::fromUtf8(c.starts)))
      << content.blockingNote.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlockingNoteTest,
    ::testing::Values(
        BlockingCase{{true, true, {}}, "https://a.test/", "Request blocking is on: "},
        BlockingCase{{true, true, {"a.test"}}, "https://a.test/x", "Request blocking is on, but this site"},
        BlockingCase{{true, true, {"a.test"}}, "https://A.Test./", "Request blocking is on, but this site"},
        // The engine matches hosts exactly: a subdomain of an allowed host is still filtered.
        BlockingCase{{true, true, {"a.test"}}, "https://www.a.test/", "Request blocking is on: "},
        BlockingCase{{true, true, {"www.a.test"}}, "https://a.test/", "Request blocking is on: "},
        BlockingCase{{true, true, {"b.test"}}, "https://a.test/", "Request blocking is on: "},
        // Allowed hosts are kept in their ASCII form, as the engine compares them.
        BlockingCase{{true, true, {"xn--e1afmkfd.xn--p1ai"}},
                     "https://xn--e1afmkfd.xn--p1ai/",
                     "Request blocking is on, but this site"},
        BlockingCase{{true, false, {}}, "https://a.test/", "Request blocking is not enabled in this build."},
        BlockingCase{
            {false, true, {}}, "https://a.test/", "Request blocking is not enabled in this build."}));

}  // namespace
}  // namespace varnel::browser
