/*
 * Cancels and releases the shared speech service while nobody owns it, and counts what a listener
 * hears.
 */
#include "varnel/services/speech_service.h"

#include "run_task.h"

#include <gtest/gtest.h>

namespace {

using varnel::services::SpeechOwner;
using varnel::services::SpeechService;

TEST(SpeechServiceTest, CancelAndReleaseNotifyEvenWithoutAnOwner) {
  SpeechService& speech = SpeechService::instance();
  // The listener holds a reference to this count, so it is declared before the watch and destroyed
  // after it.
  int heard = 0;
  auto watch = speech.listen([&heard](const std::optional<SpeechOwner>& owner) {
    EXPECT_FALSE(owner.has_value());
    ++heard;
  });
  test::runTask(speech.cancel());
  test::runTask(speech.release());
  EXPECT_EQ(heard, 2);
  EXPECT_FALSE(speech.state().has_value());
  EXPECT_FALSE(test::runTask(speech.openSystemSettings()));
  EXPECT_EQ(SpeechService::unavailableNote(), "Voice input is available on the mobile app.");
}

}  // namespace
