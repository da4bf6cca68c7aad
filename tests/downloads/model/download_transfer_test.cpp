/*
 * Drives the download manager end to end against a fake HTTP server on the local machine, then
 * checks the item record, the files in the folder and the requests the server saw. A typical test
 * registers a route, starts a download to get its id, waits with finished() for the final record
 * and compares fields. The server, folder, store and manager come from the fixture and are shared
 * by the steps of one test, so loops that reuse a path replace its route and delete the written
 * files before the next case. Tests that need a fake clock, fake timers or stored records put them
 * in place before the manager is first used. The redirect rules are also checked directly, without
 * a server.
 */
#include "download_fixture.h"

#include "foundation/async/spawn.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "varnel/services/download_errors.h"
#include "varnel/services/download_exchange.h"

#include <QCoreApplication>
#include <QTcpServer>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using varnel::DownloadItem;
using varnel::DownloadStatus;
using varnel::services::DownloadCancelledByUser;
using varnel::services::UnsupportedDownloadError;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class DownloadTransferTest : public test::DownloadFixture {};

TEST_F(DownloadTransferTest, TwoDownloadsOfOneNameGetNumberedFilesAndLeaveNoTemporaryFiles) {
  server_.route("GET", "/report.pdf",
                FakeReply::text("%PDF-1.7 report", 200, "application/pdf; charset=binary"));
  // Both downloads are started before either is waited for, so their names must be kept apart even
  // while the transfers overlap.
  const QString first = start(QStringLiteral("/report.pdf"));
  const QString second = start(QStringLiteral("/report.pdf"));
  const DownloadItem a = finished(first);
  const DownloadItem b = finished(second);

  EXPECT_EQ(a.status, DownloadStatus::completed);
  EXPECT_EQ(a.localPath, folder_ + QStringLiteral("/report.pdf"));
  EXPECT_EQ(b.localPath, folder_ + QStringLiteral("/report (1).pdf"));
  EXPECT_EQ(b.fileName, QStringLiteral("report (1).pdf"));
  // The "; charset=binary" parameter of the Content-Type header is not kept in the record.
  EXPECT_EQ(a.mimeType, QStringLiteral("application/pdf"));
  // "%PDF-1.7 report" is 8 + 1 + 6 = 15 bytes.
  EXPECT_EQ(a.bytesReceived, 15);
  EXPECT_EQ(a.totalBytes, 15);
  EXPECT_EQ(readFile(*b.localPath), QByteArray("%PDF-1.7 report"));
  // The exact list, not just the presence of the two names, is what shows that no temporary file
  // stayed behind.
  EXPECT_EQ(filesIn(folder_), QStringList({"report (1).pdf", "report.pdf"}));
  // Newest first, and kept for the next start.
  EXPECT_EQ(manager().items().first().id, second);
  // A fatal check, because first() on an empty list below would be undefined.
  ASSERT_EQ(stored().size(), 2);
  EXPECT_EQ(stored().first().status, DownloadStatus::completed);
}

TEST_F(DownloadTransferTest, ServerChosenNamesAreMadeSafeAndReassessed) {
  struct Case {
    const char* disposition;
    const char* expectedName;
    bool confirm;
  };
  // "report.pdf" is already taken by the download's own start name; a file that would run code under
  // the name the server gives needs confirmation, whatever name it started with.
  const QList<Case> cases = {
      {"attachment; filename=report.pdf", "report (1).pdf", false},
      {"attachment; filename=\"../x.exe\"", "_x.exe", true},
      {"attachment; filename*=UTF-8''launch.desktop", "launch.desktop", true},
      {R"(attachment; filename="\"quoting\" tested.pdf")", "_quoting_ tested.pdf", false},
      // Raw ISO-8859-1, as older servers send it.
      {"attachment; filename=\"r\xE9sum\xE9.pdf\"", "r\u00E9sum\u00E9.pdf", false},
  };
  // The raw \xE9 byte is not valid UTF-8 on its own, so that case passes only if the header is
  // read as ISO-8859-1. The expected names are UTF-8, hence fromUtf8 in the comparison.
  for (const Case& c : cases) {
    FakeReply reply = FakeReply::text("%PDF-1.7 x", 200, "application/pdf");
    reply.headers.append({QByteArray("Content-Disposition"), QByteArray(c.disposition)});
    server_.route("GET", "/report.pdf", reply);
    // The start name is "report.pdf" in each case and the folder is empty, so the "(1)" in the
    // first case comes from the download's own reservation and not from a file on disk.
    const DownloadItem item = finished(start(QStringLiteral("/report.pdf")));
    EXPECT_EQ(item.status, DownloadStatus::completed) << c.disposition;
    EXPECT_EQ(item.fileName, QString::fromUtf8(c.expectedName)) << c.disposition;
    EXPECT_EQ(item.requiresOpenConfirmation, c.confirm) << c.disposition;
    EXPECT_TRUE(partFiles(folder_).isEmpty());
    // Keeps the cases independent: a file left here could push a later case to a numbered name.
    QFile::remove(*item.localPath);
  }
}

// The user allowed "report.pdf" after seeing its name and type: the server cannot turn it into a
// program by naming it otherwise.
TEST_F(DownloadTransferTest, ANameTheUserAllowedIsTheNameWritten) {
  FakeReply reply = FakeReply::text("MZ program", 200, "application/octet-stream");
  reply.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"setup.exe\"")});
  server_.route("GET", "/report.pdf", reply);
  varnel::DownloadRequest allowed = request(QStringLiteral("/report.pdf"));
  allowed.suggestedFileName = QStringLiteral("report.pdf");
  // With this set, the suggested name wins over the Content-Disposition header, which asks for
  // "setup.exe".
  allowed.keepsFileName = true;
  const DownloadItem kept = finished(test::runTask(manager().start(folder_, allowed)));
  EXPECT_EQ(kept.status, DownloadStatus::completed);
  EXPECT_EQ(kept.fileName, QStringLiteral("report.pdf"));
  EXPECT_EQ(kept.localPath, folder_ + QStringLiteral("/report.pdf"));
  EXPECT_EQ(filesIn(folder_), QStringList{QStringLiteral("report.pdf")});

  // The counterpart: the same route without keepsFileName takes the server's name, so the flag is
  // what made the difference above.
  const DownloadItem renamed = finished(start(QStringLiteral("/report.pdf")));
  EXPECT_EQ(renamed.fileName, QStringLiteral("setup.exe"));
}

// The user was asked from the link's name, or not at all: what the server answers may still make the file a
// program. It is asked about under the name it will have, and nothing of it is written before the answer.
TEST_F(DownloadTransferTest, AFileTheServerMakesAProgramIsWrittenOnlyOnceConfirmed) {
  struct Case {
    const char* path;
    // Null means the reply carries no Content-Disposition header, so the name comes from the
    // address and the type alone can raise the question.
    const char* disposition;
    const char* type;
    // The name the callback must be given; nullopt means it must not be called at all.
    std::optional<const char*> asked;
    bool allow;
    // An empty list also stands for the expected status: nothing written means cancelled,
    // otherwise completed.
    QStringList written;
  } const cases[] = {
      {"/f/readme",
       "attachment; filename=\"readme.desktop\"",
       "application/x-desktop",
       "readme.desktop",
       false,
       {}},
      {"/f/readme",
       "attachment; filename=\"readme.desktop\"",
       "application/x-desktop",
       "readme.desktop",
       true,
       {"readme.desktop"}},
      {"/report.pdf", nullptr, "application/x-msdownload", "report.pdf", false, {}},
      {"/notes.txt",
       "attachment; filename=\"notes.txt\u3000\"",
       "binary/octet-stream",
       std::nullopt,
       true,
       {"notes (1).txt"}},
      {"/report.pdf", nullptr, "application/pdf", std::nullopt, true, {"report.pdf"}},
  };
  // In the "notes.txt" case the server's name ends in an ideographic space (U+3000). The expected
  // "notes (1).txt" shows that the space is dropped, and that what remains collides with the name
  // the download started under.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.type);
    FakeReply reply = FakeReply::text("[Desktop Entry]\nExec=true\n", 200, c.type);
    if (c.disposition) reply.headers.append({QByteArray("Content-Disposition"), QByteArray(c.disposition)});
    server_.route("GET", c.path, reply);
    // Both lists are captured by reference and filled while the download runs. They are declared
    // inside the loop so that a case cannot pass on what the one before it recorded.
    QStringList asked;
    QStringList writtenWhileAsked;
    // The local variable hides the fixture's method of the same name, so the call needs "this->".
    varnel::DownloadRequest request = this->request(QString::fromLatin1(c.path));
    request.confirmRunnable = [&, allow = c.allow](QString fileName) -> QCoro::Task<bool> {
      asked.append(fileName);
      writtenWhileAsked = filesIn(folder_);
      co_return allow;
    };
    const DownloadItem item = finished(test::runTask(manager().start(folder_, request)));
    // Comparing whole lists also catches a second question about the same file.
    EXPECT_EQ(asked, c.asked ? QStringList{QString::fromUtf8(*c.asked)} : QStringList());
    // This holds trivially when the callback did not run; it has force in the cases that ask,
    // where the folder must still be empty at that moment.
    EXPECT_EQ(writtenWhileAsked, QStringList());
    EXPECT_EQ(item.status, c.written.isEmpty() ? DownloadStatus::cancelled : DownloadStatus::completed);
    EXPECT_EQ(filesIn(folder_), c.written);
    // The check above compares the whole folder, so a file left here would fail the next case.
    for (const QString& name : filesIn(folder_)) QFile::remove(folder_ + u'/' + name);
  }
}

// Whatever the name, the first bytes decide too: a file whose first bytes are a program's (an ELF
// executable, a "#!" script) waits, nothing of it in the folder and its record waiting for the user's
// choice, until the confirmation answers; one whose name and bytes show no program is never asked about.
TEST_F(DownloadTransferTest, AFileWhoseFirstBytesAreAProgramIsWrittenOnlyOnceConfirmed) {
  // Seven header bytes and 9000 zeros, 9007 bytes in all. The "/firmware.bin" body is about as
  // long but has no program mark, so length cannot be what triggers the question.
  const QByteArray elf = QByteArray::fromHex("7f454c46020101") + QByteArray(9000, '\0');
  // "/short.bin" holds three of the four bytes of the ELF mark and must not be asked about. Its
  // literal is written in two parts because E is a hex digit: "\x7fEL" would be read as one longer
  // escape.
  struct Case {
    const char* path;
    QByteArray body;
    bool asked;
    bool allow;
    QStringList written;
  } const cases[] = {
      {"/tool.bin", elf, true, false, {}},
      {"/tool.bin", elf, true, true, {"tool.bin"}},
      {"/update", "#!/bin/sh\necho\n", true, false, {}},
      {"/firmware.bin", QByteArray(9000, '\1'), false, true, {"firmware.bin"}},
      {"/short.bin",
       "\x7f"
       "EL",
       false,
       true,
       {"short.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.allow ? " allowed" : " refused"));
    server_.route("GET", c.path, FakeReply::text(c.body, 200, "application/octet-stream"));
    bool asked = false;
    QStringList writtenWhileAsked;
    // Three outcomes matter: unset when the callback did not run or found no record, otherwise the
    // flag as it stood during the question.
    std::optional<bool> waitingWhileAsked;
    varnel::DownloadRequest request = this->request(QString::fromLatin1(c.path));
    request.confirmRunnable = [&, allow = c.allow](QString) -> QCoro::Task<bool> {
      asked = true;
      writtenWhileAsked = filesIn(folder_);
      // The newest of that address: this one.
      const auto it = std::ranges::find_if(manager().items(), [&](const DownloadItem& item) {
        return item.url.endsWith(QLatin1String(c.path));
      });
      // Earlier cases leave records with the same address. The list is newest first, so the first
      // match is the download now asking.
      if (it != manager().items().end()) waitingWhileAsked = it->awaitingChoice;
      co_return allow;
    };
    const DownloadItem item = finished(test::runTask(manager().start(folder_, request)));
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(writtenWhileAsked, QStringList());
    EXPECT_EQ(waitingWhileAsked, c.asked ? std::optional<bool>(true) : std::nullopt);
    // The flag must be cleared by either answer, refusal included.
    EXPECT_FALSE(item.awaitingChoice);
    EXPECT_EQ(item.status, c.written.isEmpty() ? DownloadStatus::cancelled : DownloadStatus::completed);
    EXPECT_EQ(filesIn(folder_), c.written);
    if (!c.written.isEmpty()) {
      QFile file(folder_ + u'/' + c.written.first());
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      // Comparing the whole body shows that the first bytes, inspected before the answer, still
      // reach the file in their place.
      EXPECT_EQ(file.readAll(), c.body);
    }
    for (const QString& name : filesIn(folder_)) QFile::remove(folder_ + u'/' + name);
  }
}

TEST_F(DownloadTransferTest, PauseHoldsTheConnectionAndResumeContinuesIt) {
  server_.route("GET", "/big.bin", slowBody());
  const QString id = start(QStringLiteral("/big.bin"));
  // Pausing is tested on a running transfer, so the test stops here if the download does not
  // become active.
  ASSERT_TRUE(becomesActive(id));
  EXPECT_TRUE(manager().canPause(id));
  manager().pause(id);
  const DownloadItem paused = *manager().itemFor(id);
  EXPECT_TRUE(paused.isPaused);
  // A paused item reports zero, which differs from the empty value used while no speed is known
  // yet.
  EXPECT_EQ(paused.speedBytesPerSecond, 0.0);
  // Pausing is a flag beside the status, not a status of its own, so code that looks for running
  // downloads still finds this one.
  EXPECT_EQ(paused.status, DownloadStatus::active);
  // Runs the event loop in real time, so a transfer that ignored the pause would have the chance
  // to take more of the slow body.
  QTest::qWait(300);
  EXPECT_EQ(manager().itemFor(id)->bytesReceived, paused.bytesReceived);

  manager().resume(id);
  EXPECT_FALSE(manager().itemFor(id)->isPaused);
  const DownloadItem done = finished(id);
  EXPECT_EQ(done.status, DownloadStatus::completed);
  EXPECT_EQ(done.bytesReceived, 40 * 1024);
  // A single request proves that the transfer went on over the same connection instead of asking
  // for the file again.
  EXPECT_EQ(server_.requests().size(), 1);
  EXPECT_FALSE(manager().canPause(id));
}

TEST_F(DownloadTransferTest, CancellingAPausedDownloadLeavesNothingBehind) {
  server_.route("GET", "/big.bin", slowBody());
  const QString id = start(QStringLiteral("/big.bin"));
  ASSERT_TRUE(becomesActive(id));
  manager().pause(id);
  // The transfer is held at its pause when the cancel comes, so cancelling has to end that wait
  // too; otherwise finished() below would not see a final record.
  test::runTask(manager().cancel(id));
  const DownloadItem item = finished(id);
  EXPECT_EQ(item.status, DownloadStatus::cancelled);
  EXPECT_EQ(item.errorMessage, QStringLiteral("Cancelled"));
  // The pause flag must not outlive the transfer, or a cancelled item would still look paused.
  EXPECT_FALSE(item.isPaused);
  EXPECT_TRUE(filesIn(folder_).isEmpty());
}

TEST_F(DownloadTransferTest, FailuresShowTheirTextAndDeleteTheTemporaryFile) {
  struct Case {
    const char* name;
    FakeReply reply;
    QString text;
  };
  FakeReply shortBody = FakeReply::text(QByteArray(600, 'x'));
  // Announces 1000 bytes but sends 600, so the connection ends 400 bytes short of the promise.
  shortBody.declaredLength = 1000;
  // A redirect status without a Location header; the body is not accepted as the file.
  FakeReply noLocation = FakeReply::text("moved", 302);
  const QList<Case> cases = {
      {"short body", shortBody, QStringLiteral("The server ended the transfer early.")},
      {"empty body", FakeReply::text(""), QStringLiteral("Empty response body (HTTP 200)")},
      {"not found", FakeReply::text("no", 404), QStringLiteral("Server returned HTTP 404")},
      {"no location", noLocation, QStringLiteral("The download server returned an invalid redirect.")},
      {"user information", FakeReply::redirect(302, "http://user:pw@127.0.0.1/x"),
       QStringLiteral("The download server returned an invalid redirect.")},
      {"other scheme", FakeReply::redirect(302, "ftp://127.0.0.1/x"),
       QStringLiteral("The download server returned an invalid redirect.")},
  };
  for (const Case& c : cases) {
    server_.route("GET", "/file.bin", c.reply);
    const DownloadItem item = finished(start(QStringLiteral("/file.bin")));
    EXPECT_EQ(item.status, DownloadStatus::failed) << c.name;
    EXPECT_EQ(item.errorMessage, c.text) << c.name;
    // An empty folder covers both the temporary file and a file under the final name.
    EXPECT_TRUE(filesIn(folder_).isEmpty()) << c.name;
  }
}

TEST_F(DownloadTransferTest, RedirectsGetFreshHeadersAndNoCookie) {
  // A relative target: resolved against "/start" it becomes "/next?x=1".
  FakeReply moved = FakeReply::redirect(302, "next?x=1");
  moved.headers.append({QByteArray("Set-Cookie"), QByteArray("seen=1; Path=/")});
  server_.route("GET", "/start", moved);
  server_.route("GET", "/next", FakeReply::text("payload"));
  varnel::DownloadRequest request = this->request(QStringLiteral("/start"));
  request.suggestedFileName = QStringLiteral("payload.txt");
  request.userAgent = QStringLiteral("TestAgent/1");
  request.headers = {{QStringLiteral("Cookie"), QStringLiteral("sid=secret")},
                     {QStringLiteral("Referer"), QStringLiteral("http://elsewhere.test/")}};
  request.pageUrl = server_.url(QStringLiteral("/page#top")).toString();
  request.sessionHeaders = [](const QString& url) -> QCoro::Task<std::optional<varnel::DownloadHeaders>> {
    // Puts the address it was called with into the header, so the check on the second request also
    // shows which address the callback received.
    co_return varnel::DownloadHeaders{{QStringLiteral("X-Session"), QStringLiteral("for ") + url}};
  };
  QStringList cookieCalls;
  request.onResponseCookies = [&cookieCalls](const QString& url,
                                             const QStringList& values) -> QCoro::Task<void> {
    cookieCalls.append(url + QStringLiteral(" ") + values.join(u'|'));
    // This is what makes the lambda a coroutine; without it there would be no task to return.
    co_return;
  };

  const DownloadItem item = finished(test::runTask(manager().start(folder_, request)));
  EXPECT_EQ(item.status, DownloadStatus::completed);
  EXPECT_EQ(readFile(*item.localPath), QByteArray("payload"));
  // Fatal, because the at() calls below need both requests to exist.
  ASSERT_EQ(server_.requests().size(), 2);
  const FakeRequest& first = server_.requests().at(0);
  const FakeRequest& second = server_.requests().at(1);
  EXPECT_EQ(first.header("cookie"), QByteArray("sid=secret"));
  EXPECT_EQ(first.header("user-agent"), QByteArray("TestAgent/1"));
  EXPECT_EQ(second.target, QByteArray("/next?x=1"));
  // The caller's Cookie header belongs to the first address and must not follow the redirect, even
  // to the same host.
  EXPECT_EQ(second.header("cookie"), std::nullopt);
  // The user agent is a field of the request, not one of its headers, and is sent on both hops.
  EXPECT_EQ(second.header("user-agent"), QByteArray("TestAgent/1"));
  const QString next = server_.url(QStringLiteral("/next?x=1")).toString();
  EXPECT_EQ(second.header("x-session"), (QStringLiteral("for ") + next).toUtf8());
  // The second hop names the page as referrer, in place of the caller's own Referer header, and
  // without the "#top" fragment.
  EXPECT_EQ(second.header("referer"), server_.url(QStringLiteral("/page")).toString().toUtf8());
  // Cookies are reported with the address that set them, here "/start" and not the redirect's
  // target. The final reply sets none, so there is one call.
  EXPECT_EQ(cookieCalls, QStringList({server_.url(QStringLiteral("/start")).toString() + " seen=1; Path=/"}));
}

TEST_F(DownloadTransferTest, TenRedirectsAreFollowedAndTheEleventhFails) {
  for (int i = 0; i < 11; ++i) {
    server_.route("GET", "/hop" + QByteArray::number(i),
                  FakeReply::redirect(302, "/hop" + QByteArray::number(i + 1)));
  }
  // Replaces the redirect the loop gave "/hop10". The way from "/hop0" to "/hop10" is then exactly
  // ten redirects, the most that are followed.
  server_.route("GET", "/hop10", FakeReply::text("arrived"));
  EXPECT_EQ(finished(start(QStringLiteral("/hop0"))).status, DownloadStatus::completed);

  server_.route("GET", "/hop10", FakeReply::redirect(302, "/hop11"));
  // The page behind the eleventh redirect exists, so the failure can come only from the limit.
  server_.route("GET", "/hop11", FakeReply::text("too far"));
  const DownloadItem failed = finished(start(QStringLiteral("/hop0")));
  EXPECT_EQ(failed.errorMessage, QStringLiteral("The download redirected too many times."));
}

TEST_F(DownloadTransferTest, ASignedInDownloadThatIsSentElsewhereSaysWhy) {
  // No second site takes part: a 304 answer to a request that carried a Cookie header is what
  // leads to this message.
  server_.route("GET", "/signed", FakeReply::text("", 304));
  varnel::DownloadRequest request = this->request(QStringLiteral("/signed"));
  request.headers = {{QStringLiteral("Cookie"), QStringLiteral("sid=1")}};
  const DownloadItem item = finished(test::runTask(manager().start(folder_, request)));
  EXPECT_EQ(item.errorMessage, QStringLiteral("This signed-in download redirected to another site. For your "
                                              "security, VARNEL did not forward your session there."));
}

TEST_F(DownloadTransferTest, ATransferThatEndsBeforeItsRenameLeavesTheServersNameFree) {
  FakeReply named = FakeReply::text("all of it");
  named.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=named.txt")});
  server_.route("GET", "/file", named);
  // The private session ends just as the last bytes are published: the transfer has chosen the
  // server's name and stops before renaming into it.
  manager_ = std::make_unique<DownloadManager>(
      store_,
      [this](const QList<DownloadItem>& items) {
        // "all of it" is nine bytes, so this matches once the last byte is counted while the item
        // is still active.
        if (!items.isEmpty() && items.first().status == DownloadStatus::active &&
            items.first().bytesReceived == 9) {
          // The listener is an ordinary function and cannot await, so the clearing runs as a task
          // of its own while the transfer goes on.
          foundation::spawn(manager_->clearPrivateHistory(), QStringLiteral("Ending the private session"));
        }
      },
      launcher_);
  // This manager is built here and not by manager(), so the test loads the stored records itself.
  test::runTask(manager_->loadPersisted());
  varnel::DownloadRequest privateRequest = request(QStringLiteral("/file"));
  privateRequest.isPrivate = true;
  test::runTask(manager_->start(folder_, privateRequest));
  // Clearing removes the private record altogether, so the test waits for an empty list instead of
  // a final status.
  ASSERT_TRUE(waitUntil([&] { return manager_->items().isEmpty(); }));
  // The record can vanish before the transfer has stopped; this gives it time to delete its file.
  QTest::qWait(100);
  EXPECT_TRUE(filesIn(folder_).isEmpty());
  // Saving under the same name probes the reservation: were "named.txt" still held, the result
  // would be a numbered name.
  const QString saved =
      test::runTask(manager_->saveBlobBytes("later", folder_, QStringLiteral("named.txt"), false, {}));
  EXPECT_EQ(manager_->itemFor(saved)->localPath, folder_ + QStringLiteral("/named.txt"));
}

// Needs no fixture, since redirectTarget is static and works on addresses alone.
TEST(DownloadRedirectTest, TargetsThatAreNotFollowed) {
  struct Case {
    const char* from;
    const char* location;
    // Either the resolved address or the text of the error; the loop below puts both outcomes into
    // one string.
    const char* result;
  };
  // A target without a scheme takes the one it came from, so "//cdn.test/f" becomes https. Going
  // from http to https is allowed, while https to http has an error of its own, apart from the one
  // for malformed targets.
  const QList<Case> cases = {
      {"https://a.test/x/y", "../z?q=1", "https://a.test/z?q=1"},
      {"https://a.test/x", "//cdn.test/f", "https://cdn.test/f"},
      {"http://a.test/x", "https://b.test/f", "https://b.test/f"},
      {"https://a.test/x", "http://b.test/f", "The download redirected to an insecure connection."},
      {"https://a.test/x", "https://u@b.test/f", "The download server returned an invalid redirect."},
      {"https://a.test/x", "javascript:alert(1)", "The download server returned an invalid redirect."},
      {"https://a.test/x", "https:///nohost", "The download server returned an invalid redirect."},
  };
  for (const Case& c : cases) {
    QString result;
    try {
      result = varnel::services::DownloadExchange::redirectTarget(QUrl(QString::fromLatin1(c.from)),
                                                                  QByteArray(c.location))
                   .toString();
    } catch (const varnel::services::DownloadHttpError& error) {
      result = error.message();
    }
    EXPECT_EQ(result, QLatin1String(c.result)) << c.location;
  }
}

TEST_F(DownloadTransferTest, ARefusedConnectionAndASilentServer) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  // Read before close(), since a server that is not listening reports port 0. Once it is closed
  // nothing listens on that port, so connecting is refused.
  const quint16 port = closed.serverPort();
  closed.close();
  varnel::DownloadRequest refused;
  refused.url = QStringLiteral("http://127.0.0.1:%1/file.bin").arg(port);
  EXPECT_EQ(finished(test::runTask(manager().start(folder_, refused))).errorMessage,
            QStringLiteral("Network unavailable"));

  // Drops the manager used so far, so that manager(settings) provides one with the short limit.
  manager_.reset();
  varnel::services::DownloadManagerSettings settings;
  // No fake timers are in use here, so the limit passes in real time and is kept short.
  settings.receiveTimeout = 300ms;
  FakeReply stall = FakeReply::text("never");
  // The head arrives and the body does not, so the limit must also cover silence after a response
  // has begun.
  stall.stallAfterHead = true;
  server_.route("GET", "/stall", stall);
  EXPECT_EQ(finished(test::runTask(manager(settings).start(folder_, request(QStringLiteral("/stall")))))
                .errorMessage,
            QStringLiteral("Connection timed out"));
  EXPECT_TRUE(filesIn(folder_).isEmpty());
}

// Counts the timers of one length scheduled through it. A transfer restarts its silence limit at every
// arrival of bytes, so a new timer of that length shows that bytes came.
class ArrivalCount final : public foundation::async::TimerSource {
 public:
  ArrivalCount(foundation::async::TimerSource& timers, std::chrono::milliseconds limit)
      : timers_(timers), limit_(limit) {}
  std::unique_ptr<foundation::async::TimerHandle> schedule(std::chrono::milliseconds delay,
                                                           std::function<void()> callback) override {
    // Timers are told apart by length alone, so the limit must differ from the other delays in use
    // or the count would be too high.
    if (delay == limit_) ++count_;
    // The real scheduling is left to the wrapped source, so advancing that source still fires the
    // timers counted here.
    return timers_.schedule(delay, std::move(callback));
  }
  int count() const { return count_; }

 private:
  // Not owned: the wrapped source must outlive this object.
  foundation::async::TimerSource& timers_;
  std::chrono::milliseconds limit_;
  int count_ = 0;
};

TEST_F(DownloadTransferTest, APauseLongerThanTheReceiveTimeoutFailsOnceResumed) {
  varnel::services::DownloadManagerSettings settings;
  settings.receiveTimeout = 400ms;
  foundation::async::FakeTimerSource timers;
  ArrivalCount arrivals(timers, settings.receiveTimeout);
  // Declared last so that it is undone first, before the counter and the timer source it relies on
  // are destroyed.
  foundation::async::TimerSourceOverride useTimers(arrivals);
  // Far more than the read buffer and the sockets hold: the body is still coming during the pause.
  server_.route("GET", "/big.bin", FakeReply::text(QByteArray(32 * 1024 * 1024, 'x')));
  const QString id = test::runTask(manager(settings).start(folder_, request(QStringLiteral("/big.bin"))));
  ASSERT_TRUE(becomesActive(id));
  manager().pause(id);
  // The transfer takes the next bytes that arrive and then holds at its pause.
  const int before = arrivals.count();
  // Without this wait the clock could be advanced before the transfer has reached its pause, and
  // the timeout would then strike a running transfer.
  ASSERT_TRUE(waitUntil([&] { return arrivals.count() > before; }));
  QCoreApplication::processEvents();

  // The whole limit passes during the pause. The item must stay active, and the timeout shows only
  // when the transfer is resumed.
  timers.advance(settings.receiveTimeout);
  QCoreApplication::processEvents();
  EXPECT_EQ(manager().itemFor(id)->status, DownloadStatus::active);
  manager().resume(id);
  const DownloadItem item = finished(id);
  EXPECT_EQ(item.status, DownloadStatus::failed);
  EXPECT_EQ(item.errorMessage, QStringLiteral("Connection timed out"));
  EXPECT_TRUE(filesIn(folder_).isEmpty());
}

TEST_F(DownloadTransferTest, StartsThatRecordNothing) {
  // A blob address cannot be fetched over HTTP, so the start is refused before a record is made.
  varnel::DownloadRequest blob;
  blob.url = QStringLiteral("blob:https://x.test/5f0c");
  EXPECT_THROW(test::runTask(manager().start(folder_, blob)), UnsupportedDownloadError);

  // An empty answer is how the save dialog reports that the user closed it.
  const auto decline = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
  EXPECT_THROW(test::runTask(manager().start(folder_, request(QStringLiteral("/a.pdf")), true, decline)),
               DownloadCancelledByUser);
  EXPECT_TRUE(manager().items().isEmpty());
  // The folder question comes before any network traffic, so declining leaves no trace on the
  // server either.
  EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(DownloadTransferTest, ARelativeFolderFromTheSaveDialogGoesUnderTheDownloadRoot) {
  server_.route("GET", "/a.txt", FakeReply::text("a"));
  const auto pick = [](const QString&) -> QCoro::Task<std::optional<QString>> {
    // A relative answer; the expected path shows that it is resolved against the download root,
    // not against the folder passed to start().
    co_return QStringLiteral("Picked");
  };
  const QString id = test::runTask(manager().start(folder_, request(QStringLiteral("/a.txt")), true, pick));
  EXPECT_EQ(finished(id).localPath, path(QStringLiteral("root/Picked/a.txt")));
}

TEST_F(DownloadTransferTest, AFolderThatCannotHoldFilesFailsTheStartVisibly) {
  // A plain file stands where a parent folder would be needed, so "blocker/sub" cannot be created
  // whatever the permissions are.
  writeFile(path(QStringLiteral("blocker")), "file");
  server_.route("GET", "/a.txt", FakeReply::text("a"));
  EXPECT_THROW(
      test::runTask(manager().start(path(QStringLiteral("blocker/sub")), request(QStringLiteral("/a.txt")))),
      varnel::services::DownloadFileError);
  // Unlike a declined or unsupported start, this one throws and also leaves a failed record for
  // the user to see.
  ASSERT_EQ(manager().items().size(), 1);
  EXPECT_EQ(manager().items().first().status, DownloadStatus::failed);
  EXPECT_EQ(
      manager().items().first().errorMessage,
      QStringLiteral("Could not write the file. Check that the folder still exists and has free space."));
}

TEST_F(DownloadTransferTest, SpeedIsFirstShownAfterHalfASecond) {
  foundation::FakeClock clock;
  foundation::ClockOverride useClock(clock);
  server_.route("GET", "/big.bin", slowBody(20, 30ms));
  const QString id = start(QStringLiteral("/big.bin"));
  ASSERT_TRUE(becomesActive(id));
  // The fake clock has not moved, so bytes have arrived but no time has passed to measure a speed
  // over.
  EXPECT_EQ(manager().itemFor(id)->speedBytesPerSecond, std::nullopt);
  clock.advance(1s);
  const qint64 before = manager().itemFor(id)->bytesReceived;
  // The speed is worked out when bytes arrive, so moving the clock is not enough; the test waits
  // for more of the body.
  ASSERT_TRUE(waitUntil([&] { return manager().itemFor(id)->bytesReceived > before; }));
  // Every byte so far arrived in exactly one second of the fake clock.
  const auto speed = manager().itemFor(id)->speedBytesPerSecond;
  ASSERT_TRUE(speed.has_value());
  EXPECT_GT(*speed, 0.0);
  // With one second elapsed the speed equals the bytes counted at that moment; more may have come
  // since, hence "at most".
  EXPECT_LE(*speed, static_cast<double>(manager().itemFor(id)->bytesReceived));
  // Over one second, 3072 bytes give a speed of 3072, a multiple of 1024; dividing by a different
  // time would normally break this.
  EXPECT_EQ(static_cast<qint64>(*speed) % 1024, 0);
  EXPECT_EQ(finished(id).speedBytesPerSecond, 0.0);
}

TEST_F(DownloadTransferTest, RetryReplacesAFailedDownloadWithANewOne) {
  server_.route("GET", "/flaky.zip", FakeReply::text("busy", 503));
  const QString id = start(QStringLiteral("/flaky.zip"));
  ASSERT_EQ(finished(id).status, DownloadStatus::failed);
  server_.route("GET", "/flaky.zip", FakeReply::text("PK zip", 200, "application/zip"));
  EXPECT_TRUE(test::runTask(manager().retry(id, folder_)));
  // The old record is removed, not reused: the new attempt has its own id.
  EXPECT_FALSE(manager().itemFor(id).has_value());
  ASSERT_EQ(manager().items().size(), 1);
  // retry() returns only whether it started something, so the new id is taken from the list.
  const DownloadItem retried = finished(manager().items().first().id);
  EXPECT_NE(retried.id, id);
  EXPECT_EQ(retried.status, DownloadStatus::completed);
  EXPECT_EQ(retried.fileName, QStringLiteral("flaky.zip"));

  EXPECT_FALSE(test::runTask(manager().retry(QStringLiteral("absent"), folder_)));
}

// Earlier versions stored the web engine's address in Qt's display form, with a literal space where it held
// "%20": such a record is read as the address it was, so Retry asks the server for it again.
TEST_F(DownloadTransferTest, RetryOfARecordStoredWithASpaceAsksForTheAddressAsWritten) {
  server_.route("GET", "/My%20Doc.pdf", FakeReply::text("%PDF-1.4", 200, "application/pdf"));
  // arg() fills the lowest-numbered marker, so the port replaces "%1" and "%20" is left as it is.
  const QString address = QStringLiteral("http://127.0.0.1:%1/My%20Doc.pdf").arg(server_.port());
  DownloadItem stored;
  stored.id = QStringLiteral("old");
  stored.url = QString(address).replace(QStringLiteral("%20"), QStringLiteral(" "));
  stored.fileName = QStringLiteral("My Doc.pdf");
  stored.status = DownloadStatus::failed;
  // Saved before manager() is first called, so the manager finds the record when it loads.
  test::runTask(store_->saveDownloads({stored}));

  EXPECT_TRUE(test::runTask(manager().retry(stored.id, folder_)));
  ASSERT_EQ(manager().items().size(), 1);
  const DownloadItem retried = finished(manager().items().first().id);
  EXPECT_EQ(retried.status, DownloadStatus::completed)
      << retried.errorMessage.value_or(QString()).toStdString();
  // The new record holds the encoded address, so a later retry no longer depends on the repair.
  EXPECT_EQ(retried.url, address);
  ASSERT_EQ(server_.requests().size(), 1);
  EXPECT_EQ(server_.requests().first().target, "/My%20Doc.pdf");
}

TEST_F(DownloadTransferTest, WaitingEndsWithTheDownloadOrAfterThirtySeconds) {
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride useTimers(timers);
  // An unknown id ends the wait at once, without the fake time being advanced.
  EXPECT_EQ(test::runTask(manager().waitForCompletion(QStringLiteral("absent"))), std::nullopt);

  FakeReply stall = FakeReply::text("never");
  stall.stallAfterHead = true;
  server_.route("GET", "/stall", stall);
  const QString stalled = start(QStringLiteral("/stall"));
  // The task begins running when it is created, so its time limit is already set when the timers
  // are advanced below.
  auto waiting = manager().waitForCompletion(stalled);
  timers.advance(29s);
  // Lets the event loop run at 29 seconds, before the last second makes up the thirty.
  QTest::qWait(20);
  timers.advance(1s);
  const auto late = test::runTask(std::move(waiting));
  ASSERT_TRUE(late.has_value());
  // When the time is up, the caller gets the record as it stands, here still pending; the download
  // itself is not failed or cancelled.
  EXPECT_EQ(late->status, DownloadStatus::pending);

  server_.route("GET", "/quick", FakeReply::text("done"));
  const QString quick = start(QStringLiteral("/quick"));
  // No fake time passes here, so the wait can end only because the download did.
  const auto done = test::runTask(manager().waitForCompletion(quick));
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->status, DownloadStatus::completed);
}

}  // namespace
