/*
 * Checks the sentences for web load errors: each known status number must give a distinct,
 * finished sentence, and some common network failures must be described in plain words.
 */
#include "webview_windows/web_error_sentence.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using webview_windows::WebErrorStatus;

TEST(WebErrorSentenceTest, EveryStatusHasItsOwnSentenceWithoutItsName) {
  std::set<QString> seen;
  // Both ends count, so this covers 19 statuses. A new status needs a higher bound here.
  for (int number = 0; number <= 18; ++number) {
    const auto status = webview_windows::webErrorStatusFromWire(number);
    ASSERT_TRUE(status.has_value()) << number;
    const QString sentence = webview_windows::webErrorSentence(*status);
    EXPECT_TRUE(sentence.endsWith(u'.')) << number;
    EXPECT_FALSE(sentence.contains(QLatin1String("WebErrorStatus"))) << number;
    // insert() reports false in second when the sentence is already in the set, which is how a
    // shared one shows up.
    EXPECT_TRUE(seen.insert(sentence).second) << "two statuses share: " << sentence.toStdString();
  }
}

TEST(WebErrorSentenceTest, NetworkFailuresSayWhatHappened) {
  const std::pair<WebErrorStatus, const char*> cases[] = {
      {WebErrorStatus::WebErrorStatusCannotConnect, "refused the connection"},
      {WebErrorStatus::WebErrorStatusHostNameNotResolved, "address couldn’t be found"},
      {WebErrorStatus::WebErrorStatusCertificateIsInvalid, "certificate isn’t trusted"},
      {WebErrorStatus::WebErrorStatusTimeout, "too long to respond"},
  };
  for (const auto& [status, words] : cases) {
    // The expected words hold curly apostrophes, so they must be read as UTF-8 to match.
    EXPECT_TRUE(webview_windows::webErrorSentence(status).contains(QString::fromUtf8(words)))
        << webview_windows::webErrorStatusName(status).toStdString();
  }
}

}  // namespace
