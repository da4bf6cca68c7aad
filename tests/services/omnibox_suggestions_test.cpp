#include "varnel/services/omnibox_suggestions.h"

#include "run_task.h"

#include <gtest/gtest.h>

namespace {

using varnel::services::OmniboxLocalSources;
using varnel::services::OmniboxSuggestions;
using varnel::services::SuggestionSource;

class FakeCompletions : public SuggestionSource {
 public:
  QCoro::Task<QStringList> getSuggestions(QString query) override {
    asked.append(query);
    co_return answer;
  }
  void clearCache() override {}
  QStringList answer;
  QStringList asked;
};

TEST(OmniboxSuggestions, LiveCompletionsAskWithTheTrimmedQueryAndBuildSearchRows) {
  auto completions = std::make_shared<FakeCompletions>();
  completions->answer = {"Cats", "cat toys", "CAT TOYS", "cat food", "cat tree"};
  const OmniboxSuggestions rows([] { return OmniboxLocalSources{}; }, completions);
  const auto result = test::runTask(rows.liveCompletions("  cats "));
  EXPECT_EQ(completions->asked, QStringList({"cats"}));
  ASSERT_EQ(result.size(), 3);
  EXPECT_EQ(result[0].title, QStringLiteral("cat toys"));
  EXPECT_EQ(result[2].value, QStringLiteral("cat tree"));
  EXPECT_TRUE(test::runTask(rows.liveCompletions("   ")).isEmpty());
  EXPECT_EQ(completions->asked.size(), 1);
}

// Completions serve a search: what reads as an address or a path is never sent to the service, nor is
// the token or the file name it holds.
TEST(OmniboxSuggestions, AddressesAndPathsAreNotSentForCompletions) {
  auto completions = std::make_shared<FakeCompletions>();
  completions->answer = {"anything"};
  const OmniboxSuggestions rows([] { return OmniboxLocalSources{}; }, completions);
  for (const char* typed :
       {"localhost:18947?token=s3cret", "192.168.1.1?user=admin", "example.com/private/page",
        "/home/alice/Documents/medical/biopsy-results.pdf", "~/Documents/missing-contract.pdf",
        "C:\\Users\\alice\\Desktop\\tax 2025.pdf", "user:pw@localhost:18947/", "localhost:99999?token=s3cret",
        "127.1:18947/x", "localhost:18947/?re=\\d+", "127.0.0.1/a b", "\"/home/alice/Documents/x.pdf\"",
        "\u200B/home/alice/x.pdf", "~alice/Documents/x.pdf",
        // Nor is text the user chooses for, and a user name with a password typed up to its "@host".
        "devbox/admin?token=s3cret", "./configure: permission denied", "alice:hunter2",
        "alice:hunter2@devbox", "<http://127.0.0.1:18960/echo?token=s3cret",
        "\"http://127.0.0.1:18960/echo?token=s3cret"}) {
    EXPECT_TRUE(test::runTask(rows.liveCompletions(QString::fromUtf8(typed))).isEmpty()) << typed;
  }
  EXPECT_EQ(completions->asked, QStringList());
  EXPECT_EQ(test::runTask(rows.liveCompletions("why?")).size(), 1);
  EXPECT_EQ(completions->asked, QStringList({"why?"}));
}

TEST(OmniboxSuggestions, LocalRowsReadTheCurrentState) {
  int reads = 0;
  const OmniboxSuggestions rows(
      [&reads] {
        ++reads;
        OmniboxLocalSources sources;
        sources.history.append(varnel::HistoryEntry{"1", "https://cats.example/", "Cats", {}});
        return sources;
      },
      nullptr);
  EXPECT_EQ(rows.buildLocal("cat").size(), 2);
  EXPECT_EQ(rows.buildLocal("").size(), 1);
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(rows.askVarnelRow("cat").title, QStringLiteral("Ask OLVEK: cat"));
}

}  // namespace
