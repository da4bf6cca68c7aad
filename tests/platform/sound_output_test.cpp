#include "varnel_platform/sound_output.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using varnel::platform::hasSoundOutput;
using varnel::platform::SoundOutputPlaces;

class SoundOutputTest : public test::TempDirTest {
 protected:
  void touch(const QString& name) {
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  SoundOutputPlaces places(const QString& pulseServer = {}) {
    return {pulseServer,
            {path(QStringLiteral("run/pulse/native")), path(QStringLiteral("system/native"))},
            path(QStringLiteral("snd"))};
  }
};

TEST_F(SoundOutputTest, ASoundServerOrAPlaybackDeviceCanBeHeard) {
  const struct {
    const char* present;  // a file the case adds, or nothing
    QString pulseServer;
    bool heard;
  } rows[] = {
      {nullptr, {}, false},
      {"snd/controlC0", {}, false},
      {"snd/pcmC0D0c", {}, false},  // records only
      {"snd/pcmC0D0p", {}, true},
      {"snd/pcmC1D3p", {}, true},
      {"run/pulse/native", {}, true},
      {"system/native", {}, true},
      {nullptr, QStringLiteral("tcp:speakers.lan"), true},
      {nullptr, QStringLiteral("  "), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.present ? row.present : row.pulseServer.toStdString());
    QDir(path()).removeRecursively();
    QDir().mkpath(path());
    if (row.present) touch(QString::fromLatin1(row.present));
    EXPECT_EQ(hasSoundOutput(places(row.pulseServer)), row.heard);
  }
}

}  // namespace
