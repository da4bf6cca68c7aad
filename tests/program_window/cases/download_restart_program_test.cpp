#include "event_wait.h"
#include "fake_http_server.h"
#include "program_window_fixture.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// A file of 30 MiB whose server sends the first MiB and then nothing more, keeping the connection open.
constexpr qint64 kSentBeforeStall = 1024 * 1024;

// The program killed while it downloads a file opened from its address, and started again: the tab that
// only started the download does not open the address again, what the engine had written goes, and the
// download's record keeps the bytes it had received and the time it began.
class DownloadRestartProgramTest : public test::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    // The user's Downloads folder, inside the test's own.
    QFile dirs(dir_.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + dir_.filePath(QStringLiteral("downloads")).toUtf8() + "\"\n");
    // 64 KiB pieces 20 ms apart, far more than the test lasts.
    QList<QByteArray> pieces;
    for (int i = 0; i < 2000; ++i) pieces.append(QByteArray(64 * 1024, 'z'));
    test::FakeReply slow = test::FakeReply::chunkedBody(pieces, 20ms);
    slow.headers.append({QByteArray("Content-Type"), QByteArray("application/octet-stream")});
    slow.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"big.bin\"")});
    server_.route("GET", "/big.bin", slow);
    test::FakeReply stalling = test::FakeReply::text(QByteArray(kSentBeforeStall, 's'), 200,
                                                     QByteArrayLiteral("application/octet-stream"));
    stalling.declaredLength = 30 * kSentBeforeStall;
    stalling.stallAfterBody = true;
    stalling.headers.append(
        {QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"stalls.bin\"")});
    server_.route("GET", "/stalls.bin", stalling);
  }

  QString folder() const { return dir_.filePath(QStringLiteral("downloads/Downloads")); }

  // A value of the preference file, which holds lists as JSON text.
  QJsonArray storedList(const char* key) const {
    QFile file(dir_.filePath(QStringLiteral("config/varnel/preferences.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonValue value = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(key));
    return QJsonDocument::fromJson(value.toString().toUtf8()).array();
  }

  bool storedTabsHold(const QString& url) const {
    const QJsonArray tabs = storedList("varnel_tabs_v1");
    return std::ranges::any_of(tabs, [&url](const QJsonValue& tab) { return tab[u"url"].toString() == url; });
  }

  int requestsForFile() const {
    return static_cast<int>(std::ranges::count_if(
        server_.requests(), [](const test::FakeRequest& request) { return request.path == "/big.bin"; }));
  }

  test::FakeHttpServer server_;
};

TEST_F(DownloadRestartProgramTest, AKilledDownloadIsNeitherStartedAgainNorLeftHalfWritten) {
  const QString fileUrl = server_.url(QStringLiteral("/big.bin")).toString();
  // A download runs apart from the download folder until it is complete.
  const QDir holding(dir_.filePath(QStringLiteral("data/varnel/held-downloads")));
  const auto partial = [&holding] {
    const QStringList found = holding.entryList({QStringLiteral("*.download")}, QDir::Files);
    return found.isEmpty() ? QString() : holding.filePath(found.first());
  };
  start(fileUrl);
  // Killed once its first bytes showed that it runs no code: a download killed before that is cancelled.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QJsonArray downloads = storedList("varnel_downloads_v1");
        return QFileInfo(partial()).size() > 0 && downloads.size() == 1 &&
               downloads.first()[u"bytesReceived"].toInteger() >= 2 * 64 * 1024 &&
               !downloads.first()[u"awaitingCheck"].toBool();
      },
      test::kEventWaitMs))
      << "no download under way";
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !storedTabsHold(fileUrl); }, test::kEventWaitMs))
      << "the tab is stored under the file's address";
  program_->kill();
  ASSERT_TRUE(test::waitForEnd(*program_));
  ASSERT_EQ(requestsForFile(), 1);

  start(QString());
  EXPECT_TRUE(QTest::qWaitFor([&] { return partial().isEmpty(); }, test::kEventWaitMs))
      << "the engine's partial file is still there";
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const QJsonArray downloads = storedList("varnel_downloads_v1");
        return downloads.size() == 1 &&
               downloads.first()[u"errorMessage"].toString() == u"Interrupted by app restart";
      },
      test::kEventWaitMs))
      << QJsonDocument(storedList("varnel_downloads_v1")).toJson().toStdString();
  // The restored session would have asked for the file again by now.
  QTest::qWait(4 * test::kQuietWaitMs);
  EXPECT_EQ(requestsForFile(), 1) << "the file was downloaded again";
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList())
      << QDir(folder()).entryList(QDir::Files | QDir::Hidden).join(u',').toStdString();
}

TEST_F(DownloadRestartProgramTest, AKilledDownloadKeepsTheBytesItHadReceived) {
  const auto storedDownload = [this] {
    const QJsonArray downloads = storedList("varnel_downloads_v1");
    return downloads.size() == 1 ? downloads.first().toObject() : QJsonObject();
  };
  start(server_.url(QStringLiteral("/stalls.bin")).toString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !storedDownload().isEmpty(); }, test::kEventWaitMs));
  const QString began = storedDownload()[u"createdAt"].toString();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return storedDownload()[u"bytesReceived"].toInteger() >= kSentBeforeStall; }, test::kEventWaitMs))
      << "the running download's record holds " << storedDownload()[u"bytesReceived"].toInteger() << " bytes";
  EXPECT_EQ(storedDownload()[u"createdAt"].toString(), began) << "storing its progress moved its start";
  // SIGKILL: nothing of the program runs at its end.
  program_->kill();
  ASSERT_TRUE(test::waitForEnd(*program_));

  start(QString());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return storedDownload()[u"errorMessage"].toString() == u"Interrupted by app restart"; },
      test::kEventWaitMs));
  EXPECT_EQ(storedDownload()[u"bytesReceived"].toInteger(), kSentBeforeStall);
  EXPECT_EQ(storedDownload()[u"totalBytes"].toInteger(), 30 * kSentBeforeStall);
  EXPECT_EQ(storedDownload()[u"createdAt"].toString(), began);
}

}  // namespace
