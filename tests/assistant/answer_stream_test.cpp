/*
 * Puts questions through the fixture's ask flow against a fake cloud and a fake backend, then
 * checks what the conversation holds and what the servers were sent. A test first sets privacy
 * switches, tabs, page text and scripted stream events or failures, since ask runs on whatever is
 * in place when it is called. Listeners registered before ask see the states in between, which is
 * how a test counts publications or stops an answer halfway. The tests at the end need no stream:
 * they hand error texts and exceptions straight to the code that picks the user's sentence.
 */
#include "assistant_fixture.h"

#include "foundation/http/http_error.h"
#include "varnel/browser/assistant/ai_failure_text.h"
#include "varnel/services/sse_decoder.h"

namespace {

using varnel::AiPhase;
using varnel::browser::AiFailureText;
using varnel::browser::AskOptions;

// googletest leaves TestBody pure virtual, so the empty override makes the class concrete and a
// test can build a new fixture as a local. The framework runs no SetUp or TearDown on such a
// local; it has to be ready once constructed.
class AnswerStreamTest : public test::AssistantFixture {
 public:
  void TestBody() override {}
};

// Keeps the iteration order of the map, so comparing the result with an expected list checks the
// order of the keys as well as their presence.
QStringList keys(const foundation::Json& map) {
  QStringList list;
  for (auto it = map.begin(); it != map.end(); ++it) list.append(QString::fromStdString(it.key()));
  return list;
}

// Sharing other tabs depends on sharing the page: selectedTabs and multi_tabs appear only with
// both switches on, and browsing alone adds nothing to the three policy keys.
TEST_F(AnswerStreamTest, ContextKeysFollowTheSharingSwitches) {
  struct Case {
    bool sharePage;
    bool shareBrowsing;
    QStringList expected;
  };
  const Case cases[] = {
      {true,
       true,
       {"pageUrl", "pageTitle", "untrustedPageContent", "selectedTabs", "trust_boundary", "safety_policy",
        "copyright_policy", "tab_title", "tab_url", "page_content", "multi_tabs"}},
      {true,
       false,
       {"pageUrl", "pageTitle", "untrustedPageContent", "trust_boundary", "safety_policy", "copyright_policy",
        "tab_title", "tab_url", "page_content"}},
      {false, true, {"trust_boundary", "safety_policy", "copyright_policy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("page %1 browsing %2").arg(c.sharePage).arg(c.shareBrowsing).toStdString());
    // A new fixture for each row keeps requests and settings of earlier rows out of the count and
    // the context read below.
    AnswerStreamTest t;
    t.setPrivacy([&c](varnel::PrivacySettings& s) {
      s.sharePageContext = c.sharePage;
      s.shareBrowsingContext = c.shareBrowsing;
    });
    t.setTabs({test::tab("a", "https://page.example/a"), test::tab("b", "https://page.example/b")}, "a",
              {"a", "b"});
    t.setPageText(QStringLiteral("a"), QStringLiteral("Page A"));
    t.setPageText(QStringLiteral("b"), QStringLiteral("Page B"));
    t.ask(QStringLiteral("What is this?"));
    ASSERT_EQ(t.cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size(), 1);
    QStringList sent = keys(t.chatContext());
    // The cloud client adds who asks.
    sent.removeAll(QStringLiteral("device_id"));
    sent.removeAll(QStringLiteral("is_guest"));
    EXPECT_EQ(sent, c.expected);
  }
}

// The limit of eight is applied before repeated addresses are dropped. t0, t1, t3, t4, t5, t6, t7
// and t8 take the eight places, then t1 falls out, so seven entries are sent and t9 is not brought
// in to fill the gap.
TEST_F(AnswerStreamTest, OtherTabsAreReadOncePerAddressUpToEightOfTheSameKind) {
  setPrivacy([](varnel::PrivacySettings& s) { s.shareBrowsingContext = true; });
  QList<varnel::BrowserTab> tabs{test::tab("a", "https://page.example/a")};
  QStringList selected;
  for (int i = 0; i < 11; ++i) {
    const QString id = QStringLiteral("t%1").arg(i);
    // t1 repeats t0's address; t2 is private; the rest are distinct.
    const QString url = QStringLiteral("https://page.example/%1").arg(i == 1 ? 0 : i);
    tabs.append(test::tab(id, url, i == 2));
    selected.append(id);
    setPageText(id, QStringLiteral("text of ") + id);
  }
  setTabs(tabs, "a", selected);
  varnel::browser::AskOptions answerOnly;
  answerOnly.allowActions = false;
  ask(QStringLiteral("Compare these pages"), answerOnly);

  const foundation::Json multi = chatContext()["multi_tabs"];
  QStringList ids;
  for (const auto& entry : multi) ids.append(foundation::toQString(entry["tabId"]));
  // Eight candidates in strip order (t0..t9 without the private t2); t1 is skipped for its address.
  EXPECT_EQ(ids, (QStringList{"t0", "t3", "t4", "t5", "t6", "t7", "t8"}));
  // A repeated or private tab must not even be read; leaving its text out of the request
  // afterwards would not be enough.
  EXPECT_FALSE(screen_.evaluated.contains(QStringLiteral("t1")));
  EXPECT_FALSE(screen_.evaluated.contains(QStringLiteral("t2")));
  EXPECT_TRUE(foundation::toQString(multi[0]["content"]).contains(QStringLiteral("text of t0")));
  EXPECT_TRUE(
      foundation::toQString(multi[0]["content"]).startsWith(QStringLiteral("<<<UNTRUSTED_WEB_CONTENT")));
}

TEST_F(AnswerStreamTest, StagesMoveThePhaseAndAnsweringCountsAsSynthesizing) {
  cloud_.setChatEvents({test::sseEvent(R"({"stage":"answering"})", "stage"),
                        test::sseEvent(R"({"content":"Part"})", "token")});
  // The pause keeps the stage and the text apart, so the listener can see the phase that the stage
  // sets before the answer is finished.
  cloud_.setChatDelay(std::chrono::milliseconds(30));
  QList<AiPhase> phases;
  auto subscription = conversations_->listen([&phases](const varnel::app::TabAiSessions& sessions) {
    const AiPhase phase = sessions.value(QStringLiteral("a")).phase;
    // Records a phase only when it changes, because the conversations are also published for other
    // news, such as added text.
    if (phases.isEmpty() || phases.last() != phase) phases.append(phase);
  });
  ask(QStringLiteral("What is this?"));
  EXPECT_TRUE(phases.contains(AiPhase::synthesizing));
  EXPECT_EQ(phases.last(), AiPhase::done);
  EXPECT_EQ(answer(), QStringLiteral("Part"));
}

// Thousands of pieces that arrive together reach the conversation together: handing on each one would
// copy the whole answer and publish every conversation anew for every piece.
TEST_F(AnswerStreamTest, PiecesThatArriveTogetherAreHandedOnTogether) {
  QByteArray events;
  for (int i = 0; i < 3000; ++i) events += test::sseEvent(R"({"content":"a"})", "token");
  // The 3,000 events are joined into one list entry; as separate entries they would be separate
  // pieces for the fake server to send.
  cloud_.setChatEvents({events});
  int published = 0;
  auto subscription = conversations_->listen([&published](const varnel::app::TabAiSessions& sessions) {
    const auto turns = sessions.value(QStringLiteral("a")).turns;
    if (!turns.isEmpty() && !turns.last().isUser() && !turns.last().content.isEmpty()) ++published;
  });
  ask(QStringLiteral("What is this?"));
  EXPECT_EQ(answer(), QString(3000, u'a'));
  // The bound leaves room for the bytes to come in through several reads. Publishing once per
  // piece would give about 3,000.
  EXPECT_LT(published, 30);
}

// The backend is asked in one case only: it is switched on, no text has arrived and the failure is
// not the guest limit. Without any text the failure sentence serves as both answer and error;
// after some text the answer keeps that text and only the error carries the sentence.
TEST_F(AnswerStreamTest, CloudFailuresFallBackOnlyBeforeAnyText) {
  struct Case {
    const char* name;
    bool backendOn;
    bool partial;
    bool guestLimit;
    QString answer;
    std::optional<QString> error;
  };
  const Case cases[] = {
      {"fails at once, backend on", true, false, false, QStringLiteral("Backend answer"), std::nullopt},
      {"fails at once, backend off", false, false, false, AiFailureText::kServerError,
       AiFailureText::kServerError},
      {"fails after text", true, true, false, QStringLiteral("Partial"), AiFailureText::kOther},
      {"guest limit", true, false, true, AiFailureText::kGuestLimit, AiFailureText::kGuestLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerStreamTest t;
    t.setPrivacy([&c](varnel::PrivacySettings& s) { s.backendEnabled = c.backendOn; });
    if (c.guestLimit) {
      // A 403 on the chat path has to end in the guest-limit sentence, not in the general
      // rejection that describeText gives for a text containing 403.
      t.cloud_.failNext(test::FakeOlvekCloud::kChatPath, 403);
    } else if (c.partial) {
      t.cloud_.setChatEvents({test::sseEvent(R"({"content":"Partial"})", "token"),
                              test::sseEvent(R"({"message":"boom"})", "error")});
    } else {
      t.cloud_.failNext(test::FakeOlvekCloud::kChatPath, 502);
    }
    t.ask(QStringLiteral("What is this?"));
    EXPECT_EQ(t.answer(), c.answer);
    EXPECT_EQ(t.conversation().error, c.error);
    EXPECT_EQ(t.backend_.requestsTo(test::FakeBackend::kChatPath).size(),
              c.backendOn && !c.partial && !c.guestLimit ? 1 : 0);
  }
}

// An event over the reader's limit ends the stream; the user reads why, after what had arrived or instead
// of an answer.
TEST_F(AnswerStreamTest, AStreamCutForItsSizeSaysSo) {
  // The content alone is as long as the limit, so the JSON around it takes the event over.
  const QByteArray oversized =
      R"({"content":")" + QByteArray(varnel::services::SseDecoder::kMaxEventCharacters, 'x') + R"("})";
  const struct {
    const char* name;
    QList<QByteArray> events;
    QString answer;
  } cases[] = {
      {"after text",
       {test::sseEvent(R"({"content":"Partial"})", "token"), test::sseEvent(oversized, "token")},
       QStringLiteral("Partial")},
      {"before any text", {test::sseEvent(oversized, "token")}, AiFailureText::kStreamTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerStreamTest t;
    t.cloud_.setChatEvents(c.events);
    t.ask(QStringLiteral("What is this?"));
    EXPECT_EQ(t.answer(), c.answer);
    EXPECT_EQ(t.conversation().error, AiFailureText::kStreamTooLarge);
  }
}

TEST_F(AnswerStreamTest, AStopDropsThePiecesThatArriveLater) {
  cloud_.setChatEvents({test::sseEvent(R"({"content":"First"})", "token"),
                        test::sseEvent(R"({"content":" second"})", "token"),
                        test::sseEvent(R"({"content":" third"})", "token"), test::sseEvent("[DONE]")});
  cloud_.setChatDelay(std::chrono::milliseconds(40));
  bool stopped = false;
  auto subscription = conversations_->listen([this, &stopped](const varnel::app::TabAiSessions& sessions) {
    const auto turns = sessions.value(QStringLiteral("a")).turns;
    // The answer still reads "First" in later publications, so the flag is needed to cancel once.
    // It is set before the call, so a publication from inside cancel would not cancel again.
    if (!stopped && !turns.isEmpty() && turns.last().content == QLatin1String("First")) {
      stopped = true;
      conversations_->cancel(QStringLiteral("a"));
    }
  });
  // With the backend on, the last check means something: a stop must not be taken for a cloud
  // failure that falls back.
  setPrivacy([](varnel::PrivacySettings& s) { s.backendEnabled = true; });
  ask(QStringLiteral("What is this?"));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(answer(), QStringLiteral("First"));
  EXPECT_EQ(conversation().phase, AiPhase::idle);
  EXPECT_FALSE(conversation().error.has_value());
  EXPECT_TRUE(backend_.requestsTo(test::FakeBackend::kChatPath).isEmpty());
}

TEST_F(AnswerStreamTest, WebQuestionsShowSourcesOrTheBackendSearchAnswer) {
  ask(QStringLiteral("latest news about the web today"));
  ASSERT_EQ(conversation().sources.size(), 1);
  EXPECT_EQ(conversation().sources.first().url, QStringLiteral("https://www.example.com/a"));
  EXPECT_EQ(conversation().sources.first().domain, QStringLiteral("example.com"));
  EXPECT_TRUE(chatContext().contains("untrusted_search_results"));
  EXPECT_FALSE(chatContext().contains("untrustedPageContent"));

  // When the cloud's search fails, the backend's search answer becomes the whole answer and the
  // cloud chat is not asked at all.
  AnswerStreamTest t;
  t.setPrivacy([](varnel::PrivacySettings& s) { s.backendEnabled = true; });
  t.cloud_.failNext(test::FakeOlvekCloud::kSearchPath, 503);
  t.ask(QStringLiteral("latest news about the web today"));
  EXPECT_TRUE(t.answer().startsWith(QStringLiteral("Answer to latest news"))) << t.answer().toStdString();
  EXPECT_TRUE(t.cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).isEmpty());
  EXPECT_EQ(t.conversation().phase, AiPhase::done);
}

// The match is made on the text alone. A 400 has no row of its own and gets the general sentence,
// while the last text has no status, only 403 inside an address, and still reads as a rejection.
TEST(AiFailureTextTest, TheFirstMatchingRowWins) {
  const struct {
    QString text;
    QString sentence;
  } cases[] = {
      {"GUEST_LIMIT_REACHED", AiFailureText::kGuestLimit},
      {"ClientException: Failed host lookup 'x'", AiFailureText::kUnreachable},
      {"OLVEK Cloud rejected this request. (HTTP 401)", AiFailureText::kRejected},
      {"OLVEK Cloud rejected this request. (HTTP 429)", AiFailureText::kRateLimited},
      {"OLVEK Cloud rejected this request. (HTTP 502)", AiFailureText::kServerError},
      {"OLVEK Cloud rejected this request. (HTTP 400)", AiFailureText::kOther},
      {"Cloud stream event is too large.", AiFailureText::kStreamTooLarge},
      {"https://host.example/403/page failed", AiFailureText::kRejected},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AiFailureText::describeText(c.text), c.sentence) << c.text.toStdString();
}

// Typed failures are sorted by their kind. A timeout while waiting for headers does not count as
// unreachable, since only a refused connection and an unknown host do.
TEST(AiFailureTextTest, OurConnectionFailuresReadAsUnreachable) {
  using foundation::http::FailureKind;
  using foundation::http::HttpError;
  for (const FailureKind kind : {FailureKind::ConnectionRefused, FailureKind::HostNotFound}) {
    EXPECT_EQ(AiFailureText::describe(std::make_exception_ptr(HttpError(kind))), AiFailureText::kUnreachable);
  }
  EXPECT_EQ(AiFailureText::describe(std::make_exception_ptr(HttpError(FailureKind::TimeoutHeaders))),
            AiFailureText::kOther);
}

}  // namespace
