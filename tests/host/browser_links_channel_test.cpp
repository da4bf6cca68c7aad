/*
 * Tests the queue that carries web addresses and sentences from the host to the app. append() or
 * receiveHandOff() adds an entry, and setReady(true) from the app lets the first one go out; the
 * next follows only after a reply. Success or an error removes the entry, while "not implemented"
 * keeps it and clears readiness. The fixture's handler stores each reply object unanswered, so a
 * test decides when and how the app answers. Tests call drain() to let messages through before
 * they look at the result.
 */
#include "host/browser_links_channel.h"
#include "host/hand_off_receiver.h"

#include "channel_test_base.h"

#include <deque>
#include <string>
#include <vector>

namespace {

using engine::MethodReply;

const QString kChannel = QStringLiteral("varnel/browser_links");

host::BrowserLink opening(const std::string& url) { return {host::BrowserLink::Kind::open, url}; }

// Plays the app: records every "open" and "tell", and keeps its answer until the test gives it.
class BrowserLinksTest : public host_test::ChannelTestBase {
 protected:
  BrowserLinksTest() : links_(std::make_unique<host::BrowserLinksChannel>(host_.get())) {
    // The MethodChannel object is a temporary; the handler stays registered on app_ under the
    // channel's name until another call replaces it.
    engine::MethodChannel(kChannel, app_.get())
        .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
          opened_.push_back(*call.arguments.asString());
          methods_.push_back(call.method);
          answers_.push_back(result);
        });
  }

  void setReady(bool ready) { EXPECT_EQ(call(kChannel, "setReady", ready).kind, MethodReply::Kind::Success); }
  // Answers the oldest open call, then drains, so the next link has been offered by the time this
  // returns if the app is ready. At least one call must be unanswered, since front() needs a
  // non-empty deque.
  void answerSuccess() {
    answers_.front().success();
    answers_.pop_front();
    drain();
  }

  // Held by pointer so that a test can destroy the channel or build a new one midway.
  std::unique_ptr<host::BrowserLinksChannel> links_;
  // Holds the argument of "open" and "tell" alike; in the fixture's handler the same index in
  // methods_ names the method.
  std::vector<QString> opened_;
  std::vector<QString> methods_;
  std::deque<engine::MethodResult> answers_;
};

TEST_F(BrowserLinksTest, LinksWaitUntilTheAppIsReadyAndGoOneAtATimeInOrder) {
  ASSERT_TRUE(links_->append(opening("https://one.test")));
  ASSERT_TRUE(links_->append(opening("https://two.test")));
  ASSERT_TRUE(links_->append(opening("https://three.test")));
  drain();
  EXPECT_TRUE(opened_.empty());

  setReady(true);
  drain();
  ASSERT_EQ(opened_, std::vector<QString>{"https://one.test"});
  EXPECT_TRUE(links_->inFlight());

  answerSuccess();
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], "https://two.test");
  answerSuccess();
  answerSuccess();
  EXPECT_EQ(opened_, (std::vector<QString>{"https://one.test", "https://two.test", "https://three.test"}));
  EXPECT_EQ(links_->pendingCount(), 0u);
  EXPECT_FALSE(links_->inFlight());
}

TEST_F(BrowserLinksTest, ALinkArrivingWhileReadyIsOfferedAtOnce) {
  setReady(true);
  links_->append(opening("https://now.test"));
  drain();
  EXPECT_EQ(opened_, std::vector<QString>{"https://now.test"});
}

TEST_F(BrowserLinksTest, ReadyTwiceOffersNothingNewWhileACallIsInFlight) {
  links_->append(opening("https://one.test"));
  links_->append(opening("https://two.test"));
  setReady(true);
  // The first call is still unanswered, so a repeated ready must neither send its link again nor
  // start the second.
  setReady(true);
  drain();
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(BrowserLinksTest, NotReadyWhileInFlightStillRemovesThatLinkButOffersNoMore) {
  links_->append(opening("https://one.test"));
  links_->append(opening("https://two.test"));
  setReady(true);
  drain();
  setReady(false);
  // The reply still counts after readiness is withdrawn: the first link leaves the queue, and the
  // second stays there until the app is ready again.
  answerSuccess();
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_EQ(links_->pendingCount(), 1u);
  setReady(true);
  drain();
  EXPECT_EQ(opened_.back(), "https://two.test");
}

TEST_F(BrowserLinksTest, AnErrorReplyDropsThatLinkAndOffersTheNext) {
  links_->append(opening("https://refused.test"));
  links_->append(opening("https://next.test"));
  setReady(true);
  drain();
  // An error is an answer too: the link is not tried again, and readiness stays, so the next one
  // follows at once.
  answers_.front().error("bad_url", "The app refused it.");
  answers_.pop_front();
  drain();
  EXPECT_EQ(opened_, (std::vector<QString>{"https://refused.test", "https://next.test"}));
  EXPECT_TRUE(links_->ready());
}

TEST_F(BrowserLinksTest, NotImplementedClearsReadyAndKeepsTheLinkForLater) {
  links_->append(opening("https://kept.test"));
  links_->append(opening("https://after.test"));
  setReady(true);
  drain();
  // Unlike an error, this reply means nobody took the link, so it keeps its place at the head and
  // is offered again before the one behind it.
  answers_.front().notImplemented();
  answers_.pop_front();
  drain();
  EXPECT_FALSE(links_->ready());
  EXPECT_FALSE(links_->inFlight());
  EXPECT_EQ(links_->pendingCount(), 2u);
  EXPECT_EQ(opened_.size(), 1u);

  setReady(true);
  drain();
  EXPECT_EQ(opened_, (std::vector<QString>{"https://kept.test", "https://kept.test"}));
  answerSuccess();
  EXPECT_EQ(opened_.back(), "https://after.test");
}

TEST_F(BrowserLinksTest, AnAppWithoutALinksHandlerGetsTheLinkOnceItHasOne) {
  // An empty handler takes the place of the fixture's, so nothing on the app side can take the
  // link.
  engine::MethodChannel(kChannel, app_.get()).setMethodCallHandler({});
  links_->append(opening("https://early.test"));
  // The app declared itself ready before installing its handler: the link must survive.
  setReady(true);
  drain();
  EXPECT_FALSE(links_->ready());
  EXPECT_EQ(links_->pendingCount(), 1u);

  engine::MethodChannel(kChannel, app_.get())
      .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
        // This handler replies at once and leaves answers_ empty, so the test needs no
        // answerSuccess().
        opened_.push_back(*call.arguments.asString());
        result.success();
      });
  setReady(true);
  drain();
  EXPECT_EQ(opened_, std::vector<QString>{"https://early.test"});
  EXPECT_EQ(links_->pendingCount(), 0u);
}

TEST_F(BrowserLinksTest, ALateReplyAfterTheWindowIsGoneChangesNothing) {
  links_->append(opening("https://one.test"));
  setReady(true);
  drain();
  // The test still holds the reply object, so the answer below arrives after the channel is
  // destroyed. Getting through it without a crash is the whole check.
  links_.reset();
  answerSuccess();
  SUCCEED();
}

struct ReadinessCase {
  std::string name;
  engine::EncodableValue argument;
};

class SetReadyArgument : public BrowserLinksTest, public testing::WithParamInterface<ReadinessCase> {};

TEST_P(SetReadyArgument, OnlyABooleanIsAccepted) {
  const MethodReply reply = call(kChannel, "setReady", GetParam().argument);
  EXPECT_EQ(reply.kind, MethodReply::Kind::Error) << GetParam().name;
  EXPECT_EQ(reply.code, "invalid_argument");
  EXPECT_EQ(reply.message, "A readiness flag is required.");
  EXPECT_FALSE(links_->ready());
}

// The number 1 and the text "true" are values a loose conversion would take as true; here they get
// the same error as a missing argument.
INSTANTIATE_TEST_SUITE_P(Table, SetReadyArgument,
                         testing::Values(ReadinessCase{"missing", engine::EncodableValue()},
                                         ReadinessCase{"number", engine::EncodableValue(1)},
                                         ReadinessCase{"string", engine::EncodableValue("true")}),
                         [](const testing::TestParamInfo<ReadinessCase>& info) {
                           // The index gives unique names, case0 to case2, made only of characters
                           // GoogleTest accepts in a test name.
                           return "case" + std::to_string(info.index);
                         });

// What a start tells the user instead of an address waits in the same queue and goes with "tell", in the
// order it came among the addresses.
TEST_F(BrowserLinksTest, ASentenceToTellWaitsInTheQueueAndGoesWithTell) {
  const std::string sentence = "Varnel opens one web address at a time and takes no other arguments.";
  ASSERT_TRUE(host::receiveHandOff(opening("https://one.test"), links_.get()));
  ASSERT_TRUE(host::receiveHandOff({host::BrowserLink::Kind::tell, sentence}, links_.get()));
  ASSERT_TRUE(host::receiveHandOff(opening("https://two.test"), links_.get()));
  setReady(true);
  drain();
  // Each answer drains, which puts the next call into answers_, so the loop ends only when the
  // queue has nothing more to offer.
  while (!answers_.empty()) {
    answerSuccess();
  }
  EXPECT_EQ(methods_, (std::vector<QString>{"open", "tell", "open"}));
  EXPECT_EQ(opened_,
            (std::vector<QString>{"https://one.test", QString::fromStdString(sentence), "https://two.test"}));
}

TEST_F(BrowserLinksTest, OtherMethodsAreNotImplemented) {
  EXPECT_EQ(call(kChannel, "open", "https://a.test").kind, MethodReply::Kind::NotImplemented);
  // Method names are matched by exact case, and "open" goes only from host to app.
  EXPECT_EQ(call(kChannel, "SetReady", true).kind, MethodReply::Kind::NotImplemented);
}

// A script starts the browser for each of a list of addresses at once, while the window is busy: every
// one of them waits its turn and opens, in the order they came.
TEST_F(BrowserLinksTest, ManyStartsAtOnceAllWaitAndOpenInOrder) {
  std::vector<QString> sent;
  for (int index = 0; index < 200; ++index) {
    const std::string url = "https://link" + std::to_string(index) + ".test";
    // All 200 are queued before the app is ready, so kMaxPendingLinks must not fall below that
    // number.
    ASSERT_TRUE(host::receiveHandOff(opening(url), links_.get())) << url;
    sent.push_back(QString::fromStdString(url));
  }
  setReady(true);
  drain();
  while (!answers_.empty()) {
    answerSuccess();
  }
  EXPECT_EQ(opened_, sent);
}

// Only a flood is refused: past a number of waiting addresses, or past their total size when they are
// long. Each one opened makes room for another; an empty hand-off only raises the window.
TEST_F(BrowserLinksTest, AFloodIsRefusedOnceTheWaitingAddressesFillTheirRoom) {
  // Each row reaches a different limit first: 24-byte addresses run into the count, and 16384-byte
  // ones into the total size.
  const struct {
    std::size_t length;
    std::size_t room;
  } rows[] = {{24, host::BrowserLinksChannel::kMaxPendingLinks},
              {16384, host::BrowserLinksChannel::kMaxPendingBytes / 16384}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    links_.reset();
    links_ = std::make_unique<host::BrowserLinksChannel>(host_.get());
    // The row before leaves one call unanswered, and answerSuccess() would pick that stale reply
    // first.
    answers_.clear();
    const auto url = [&row](std::size_t index) {
      const std::string start = "https://" + std::to_string(index) + ".test/";
      return start + std::string(row.length - start.size(), 'a');
    };
    for (std::size_t index = 0; index < row.room; ++index) {
      ASSERT_TRUE(host::receiveHandOff(opening(url(index)), links_.get())) << index;
    }
    EXPECT_FALSE(host::receiveHandOff(opening(url(row.room)), links_.get()));
    EXPECT_TRUE(host::receiveHandOff(opening(""), links_.get()))
        << "an empty hand-off only raises the window";
    // The empty hand-off was accepted although the queue is full, and it took no place in it.
    EXPECT_EQ(links_->pendingCount(), row.room);

    setReady(true);
    drain();
    answerSuccess();
    EXPECT_TRUE(host::receiveHandOff(opening(url(row.room)), links_.get())) << "room made by the one opened";
    // The answer freed one place only: the link now in flight still counts until its own reply
    // comes.
    EXPECT_FALSE(host::receiveHandOff(opening(url(row.room + 1)), links_.get()));
  }
}

TEST(ReceiveHandOff, IsRefusedWithoutALinksChannel) {
  EXPECT_FALSE(host::receiveHandOff(opening("https://a.test"), nullptr));
  // Even an empty hand-off, which a full queue accepts, needs a channel.
  EXPECT_FALSE(host::receiveHandOff(opening(""), nullptr));
}

}  // namespace
