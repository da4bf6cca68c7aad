#pragma once

#include "fake_http_server.h"
#include "program_window_fixture.h"

#include <QByteArrayList>

#include <optional>
#include <string>

namespace test {

// The program showing pages of a stand-in server that keeps every request: a page polls `/go` for the
// moment the test chooses (`go_`) and reports what happens in it by the addresses it fetches.
class PageServerTest : public ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    server_.route("GET", "/go", [this](const FakeRequest&) { return FakeReply::text(go_ ? "yes" : "no"); });
    server_.fallback([](const FakeRequest&) { return FakeReply::text("", 204); });
  }

  // The target of the latest request for `path` since the mark `since_`, if any came.
  std::optional<QByteArray> latest(const QByteArray& path) const {
    for (qsizetype i = server_.requests().size() - 1; i >= since_; --i) {
      if (server_.requests().at(i).path == path) return server_.requests().at(i).target;
    }
    return std::nullopt;
  }

  bool arrived(const QByteArray& target) const {
    for (const FakeRequest& request : server_.requests()) {
      if (request.target == target) return true;
    }
    return false;
  }

  // Half a second on from the user's last key or click, the page's question is still unanswered.
  void expectUnansweredAfterAMoment() {
    QTest::qWait(500);
    EXPECT_FALSE(latest("/answered").has_value())
        << "the question was answered with " << latest("/answered")->toStdString();
  }

  // Every request the server saw, for a failure's message.
  std::string seen() const {
    QByteArrayList targets;
    for (const FakeRequest& request : server_.requests()) targets.append(request.target);
    return targets.join(' ').toStdString();
  }

  QString at(const char* path, const QString& host = QStringLiteral("127.0.0.1")) const {
    return QStringLiteral("http://%1:%2%3").arg(host).arg(server_.port()).arg(QString::fromLatin1(path));
  }

  FakeHttpServer server_;
  bool go_ = false;
  qsizetype since_ = 0;
};

}  // namespace test
