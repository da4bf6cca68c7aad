#pragma once

#include "event_wait.h"
#include "print_qstring.h"
#include "web_view_fixture.h"

#include "foundation/json.h"

#include <QString>
#include <QUrl>

#include <ostream>

namespace test {

// Runs the agent's page scripts the way the browser does: in the isolated world, the script's value
// handed back as one layer of JSON text and decoded by the agent's own decoder.
class PageScriptRunner {
 public:
  static inline const QString kNonce = QStringLiteral("1700000000000000-1");

  PageScriptRunner();

  WebViewFixture& fixture() { return fixture_; }
  void load(const QString& html, const QUrl& url = QUrl(QStringLiteral("https://fixture.test/")));
  QString url() const { return url_; }

  foundation::Json run(const QString& script);
  // Starts an asynchronous script under a fresh token and polls it until it is no longer pending.
  foundation::Json runAsync(const QString& script, int timeoutMs = kEventWaitMs);
  // The two halves of runAsync, for a test that acts on the page while the script waits: start gives
  // the token once the script reported itself pending.
  QString start(const QString& script);
  foundation::Json finish(const QString& token, int timeoutMs = kEventWaitMs);
  // Observes the page under kNonce.
  foundation::Json observe();
  // The ID the last observation gave the first element whose label is `label`.
  static QString idOf(const foundation::Json& observation, const QString& label);

 private:
  WebViewFixture fixture_;
  QString url_;
  int tokens_ = 0;
};

}  // namespace test
