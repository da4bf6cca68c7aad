/*
 * Drives play, pause, seek, volume, mute and track operations against a real audio element and
 * checks the agent's answers. The sound is built in memory as a data URL, so no media file or
 * server is needed. Each test first calls loadPlayer, which loads the page, waits for the media
 * and then observes it; media sends an operation under that observation's nonce and waits for the
 * asynchronous answer. Operations within one test act on the same player, so their order matters.
 */
#include "event_wait.h"
#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"

#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentMediaSites;
using varnel::agent::AgentPage;

// Five seconds of silence as an 8 kHz, 8-bit mono WAV file: playable everywhere, no codec needed.
QString silentWavUrl() {
  constexpr quint32 kRate = 8000;
  constexpr quint32 kSamples = kRate * 5;
  QByteArray wav;
  const auto put32 = [&wav](quint32 value) {
    const quint32 little = qToLittleEndian(value);
    wav.append(reinterpret_cast<const char*>(&little), 4);
  };
  const auto put16 = [&wav](quint16 value) {
    const quint16 little = qToLittleEndian(value);
    wav.append(reinterpret_cast<const char*>(&little), 2);
  };
  wav.append("RIFF");
  // The RIFF size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the format chunk
  // and 8 for the data header make 36, and 40000 samples bring it to 40036.
  put32(36 + kSamples);
  wav.append("WAVEfmt ");
  put32(16);
  put16(1);
  put16(1);
  put32(kRate);
  // The byte rate equals the sample rate only because a mono 8-bit sample takes one byte; another
  // depth or channel count changes this and the block size below.
  put32(kRate);
  put16(1);
  put16(8);
  wav.append("data");
  put32(kSamples);
  // 8-bit WAV samples are unsigned, so silence is the midpoint 0x80, not zero.
  wav.append(QByteArray(kSamples, '\x80'));
  return QStringLiteral("data:audio/wav;base64,") + QString::fromLatin1(wav.toBase64());
}

const AgentMediaSites kSites{QStringLiteral("video.test"), QStringLiteral("music.test")};

class AgentPageMediaTest : public testing::Test {
 protected:
  // A page with one muted player whose media is loaded before the page is observed.
  void loadPlayer(const QString& extra = {},
                  const QUrl& url = QUrl(QStringLiteral("https://fixture.test/"))) {
    runner_.load(QStringLiteral("<body><audio id='player' controls muted src='%1'></audio>%2</body>")
                     .arg(silentWavUrl(), extra),
                 url);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
          // Ready state 1 means the metadata is in, so the duration that limits seeking is known.
          return runner_.fixture()
                     .runInMainWorld(QStringLiteral("document.getElementById('player').readyState"))
                     .toInt() >= 1;
        },
        test::kEventWaitMs));
    runner_.observe();
  }

  Json media(const QString& operation, const std::optional<QString>& value = std::nullopt,
             const std::optional<QString>& id = std::nullopt) {
    return runner_.runAsync(
        AgentPage::mediaControl(id, PageScriptRunner::kNonce, operation, runner_.url(), value, kSites));
  }

  PageScriptRunner runner_;
};

TEST_F(AgentPageMediaTest, ControlsTheObservedPlayerAndReportsWhatItVerified) {
  loadPlayer();

  EXPECT_EQ(media(QStringLiteral("play")).dump(), R"({"success":true,"message":"Playback state verified."})");
  // Playing means the position moves on.
  EXPECT_TRUE(
      QTest::qWaitFor([this] { return runner_.observe().at("videoPlaying") == true; }, test::kEventWaitMs));
  EXPECT_EQ(media(QStringLiteral("pause"), std::nullopt, QStringLiteral("p0")).dump(),
            R"({"success":true,"message":"Pause state verified."})");
  // Half volume differs from the default of 1, so a player left unchanged could not pass.
  EXPECT_EQ(media(QStringLiteral("volume"), QStringLiteral("0.5")).dump(),
            R"({"success":true,"message":"Volume verified."})");
  EXPECT_EQ(media(QStringLiteral("seek"), QStringLiteral("2")).dump(),
            R"({"success":true,"message":"Playback position verified."})");
  EXPECT_EQ(media(QStringLiteral("unmute")).dump(), R"({"success":true,"message":"Mute state verified."})");
}

TEST_F(AgentPageMediaTest, RefusesWhatThePlayerCannotDo) {
  loadPlayer();

  const auto error = [this](const QString& operation, const std::optional<QString>& value) {
    // An answer without an error becomes an empty string, so an unexpected success fails the
    // comparison instead of throwing.
    return media(operation, value).value("error", Json(""));
  };
  // The clip lasts 40000 / 8000 = 5 seconds, so 6 lies past its end.
  EXPECT_EQ(error(QStringLiteral("seek"), QStringLiteral("6")),
            "The requested playback position is unavailable.");
  EXPECT_EQ(error(QStringLiteral("seek"), QStringLiteral("-1")),
            "The requested playback position is unavailable.");
  // A media element accepts volumes from 0 to 1 and throws on 2.
  EXPECT_EQ(error(QStringLiteral("volume"), QStringLiteral("2")),
            "The player rejected this media operation.");
  EXPECT_EQ(error(QStringLiteral("rewind"), std::nullopt), "Unsupported media operation.");
  // Track buttons are pressed only on the two known players.
  EXPECT_EQ(error(QStringLiteral("next"), std::nullopt), "No observed supported track control is available.");
}

TEST_F(AgentPageMediaTest, PressesAnObservedTrackButtonOnTheVideoSiteAndVerifiesTheChange) {
  // The title changes 300 ms after the press, so a single check right after the click would miss
  // it. The host is a subdomain of video.test, the first entry of kSites.
  loadPlayer(
      QStringLiteral("<button class='ytp-next-button' aria-label='Next video' "
                     "onclick=\"setTimeout(() => { document.title = 'Second video'; }, 300)\"></button>"),
      QUrl(QStringLiteral("https://www.video.test/watch")));

  EXPECT_EQ(media(QStringLiteral("next")).dump(), R"({"success":true,"message":"Track change verified."})");
  EXPECT_EQ(media(QStringLiteral("previous")).value("error", Json("")),
            "No observed supported track control is available.");
}

TEST_F(AgentPageMediaTest, APlayerRemovedAfterTheObservationIsStale) {
  loadPlayer();
  runner_.fixture().runInMainWorld(QStringLiteral("document.getElementById('player').remove()"));

  EXPECT_EQ(media(QStringLiteral("pause")).dump(), R"({"success":false,"stale":true})");
}

}  // namespace
