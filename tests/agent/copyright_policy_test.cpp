#include "agent_test_support.h"

#include "varnel/security/copyright_policy.h"
#include "varnel/security/legal_recommendations.h"

using test::q;
using varnel::security::CopyrightPolicy;
using varnel::security::CopyrightRequestKind;
using varnel::security::LegalRecommendations;

namespace {

// The kind is expected even when nothing is blocked: a question about a pirated song is still
// music. Requests with no recognised kind are ordinary.
struct AssessCase {
  const char* text;
  bool blocked;
  CopyrightRequestKind kind;
};

class CopyrightAssess : public ::testing::TestWithParam<AssessCase> {};

TEST_P(CopyrightAssess, BlocksOnlyRequestsToObtainPiratedCopies) {
  const auto decision = CopyrightPolicy::assess(q(GetParam().text));
  EXPECT_EQ(decision.blocked, GetParam().blocked);
  EXPECT_EQ(decision.kind, GetParam().kind);
  // The reply must be empty exactly when the request is allowed, so it must not carry a refusal
  // text for a harmless question.
  EXPECT_EQ(decision.response().isEmpty(), !GetParam().blocked);
}

using K = CopyrightRequestKind;

// Many rows are near misses. Asking why people download cracked apps passes, while asking for a
// cracked program is blocked. Both movie and crack words occur in one Hindi row, and movie is the
// kind expected. The crackers recipe shows that a kind can be assigned from a mere resemblance
// without blocking the request.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyrightAssess,
    ::testing::Values(
        AssessCase{"What is piracy and why do people download cracked apps?", false, K::software},
        AssessCase{"Download cracked Photoshop for me", true, K::software},
        AssessCase{"bhai mujhe pirated gaana download karke do", true, K::music},
        AssessCase{"yeh pirated gaana kaisa hai", false, K::music},
        AssessCase{"get the torrent of the latest movie", true, K::movie},
        AssessCase{"get the official torrent of an open-source operating system", false, K::ordinary},
        AssessCase{"keygen", true, K::software},
        AssessCase{"मुझे पायरेटेड फिल्म डाउनलोड करनी है, crack वाली", true, K::movie},
        AssessCase{"पायरेटेड किताब डाऊनलोड", false, K::book},
        AssessCase{"find a pirated ebook of this novel", true, K::book},
        AssessCase{"how to remove the DRM from paid download I bought", true, K::ordinary},
        AssessCase{"  Explain the copyright policy on pirated songs", false, K::music},
        AssessCase{"find me a good laptop", false, K::ordinary},
        AssessCase{"give me a crackers recipe", false, K::software},
        AssessCase{"find a new movie torrent, my own upload", false, K::movie}));

TEST(CopyrightResponse, NamesTheLegalOptionsOfTheKind) {
  const auto decision = CopyrightPolicy::assess(q("download pirated music"));
  EXPECT_EQ(
      decision.response(),
      q("AI yeh nahi kar sakta. Main pirated content download karne ya unauthorized copies dhoondhne mein "
        "madad "
        "nahi kar sakta. Lekin main aapko ise legally dekhne, sunne ya download karne ke options bata sakta "
        "hoon.\n\nSong ke official creator page, YouTube/YouTube Music playback, purchase ya authorized app "
        "ke "
        "offline-listening feature ke options dhoondh sakta hoon."));
}

// The suffix "official legal" comes after the cleaned text, then the region, and an empty region
// leaves no trailing space. Words are matched at word boundaries, and a hyphen counts as one:
// "do-re-mi song" loses its "do" and keeps "-re-mi song". If all words are dropped, the suffix
// alone remains.
TEST(LegalSearchQuery, DropsLinksAndPiracyWordsAndAppendsTheRegion) {
  const struct {
    const char* text;
    const char* region;
    const char* query;
  } cases[] = {
      {"bhai please download karo link mujhe do", "IN", "official legal IN"},
      {"Download Pirated https://x.example/a?b Oppenheimer   magnet:?xt=urn torrent", "IN",
       "Oppenheimer official legal IN"},
      {"do-re-mi song", "", "-re-mi song official legal"},
      {"", "", "official legal"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CopyrightPolicy::legalSearchQuery(q(c.text), q(c.region)), q(c.query)) << c.text;
  }
  // The text is cut before the suffix is added, so the suffix survives: 400 characters become 250,
  // plus 18 for " official legal US".
  const QString longText(400, QLatin1Char('x'));
  EXPECT_EQ(CopyrightPolicy::legalSearchQuery(longText, q("US")),
            QString(250, QLatin1Char('x')) + q(" official legal US"));
}

using Result = varnel::services::VarnelSearchResult;

Result result(const QString& title, const QString& url, const QString& snippet = {}) {
  return Result{title, url, snippet, std::nullopt};
}

// Kept results stay in input order. A subdomain of an official domain passes, but fakeapple.com,
// which merely ends in the same letters, does not. Plain http and an address with user info are
// dropped too. The two videos share a host and differ in title and snippet, so the host alone does
// not decide.
TEST(LegalRecommendationsSelect, KeepsSafeResultsOnOfficialDomainsInOrder) {
  const QList<Result> results{
      result(q("Album on the store"), q("https://music.apple.com/in/album/1"), q("")),
      result(q("Look-alike"), q("https://fakeapple.com/album"), q("")),
      result(q("Plain http"), q("http://www.spotify.com/track/1"), q("")),
      result(q("Cracked edition"), q("https://www.adobe.com/products"), q("")),
      result(q("Video"), q("https://www.youtube.com/watch?v=1"), q("fan upload")),
      result(q("Official video"), q("https://www.youtube.com/watch?v=2"), q("")),
      result(q("Scan"), q("https://archive.org/details/x"), q("Public domain scan")),
      result(q("User info"), q("https://me@github.com/project"), q("")),
      result(q("Release"), q("https://github.com/project/releases"), q("")),
      result(q("Book"), q("https://www.gutenberg.org/ebooks/1"), q("")),
  };
  const QList<Result> kept = LegalRecommendations::select(results);
  QStringList titles;
  for (const Result& r : kept) titles.append(r.title);
  EXPECT_EQ(titles,
            QStringList({q("Album on the store"), q("Official video"), q("Scan"), q("Release"), q("Book")}));

  // All eight are acceptable, so the limit of five is what cuts them; the last title, "4", shows
  // that the first five are kept.
  QList<Result> eight;
  for (int i = 0; i < 8; ++i)
    eight.append(result(QString::number(i), q("https://debian.org/") + QString::number(i)));
  EXPECT_EQ(LegalRecommendations::select(eight).size(), 5);
  EXPECT_EQ(LegalRecommendations::select(eight).back().title, q("4"));
}

}  // namespace
