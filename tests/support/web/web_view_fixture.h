#pragma once

#include "event_wait.h"

#include <QString>
#include <QUrl>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <memory>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace test {

// A real web view for tests: its own off-the-record profile, a page loaded from local HTML, and script
// evaluation in the isolated world the app's own scripts use. Results come back as JSON text made inside
// the page with the JSON.stringify that the isolated world had when the document was created, so neither
// the page nor an earlier script can change how a result is written.
//
// Every wait has a timeout; a failure throws std::runtime_error with what went wrong.
class WebViewFixture {
 public:
  static constexpr int kDefaultTimeoutMs = kEventWaitMs;

  WebViewFixture();
  ~WebViewFixture();
  WebViewFixture(const WebViewFixture&) = delete;
  WebViewFixture& operator=(const WebViewFixture&) = delete;

  QWebEngineView& view() const { return *view_; }
  QWebEnginePage& page() const { return *page_; }
  QWebEngineProfile& profile() const { return *profile_; }

  // Loads the HTML as if it came from baseUrl and waits until loading finished successfully.
  void loadHtml(const QString& html, const QUrl& baseUrl = QUrl(QStringLiteral("https://fixture.test/")),
                int timeoutMs = kDefaultTimeoutMs);
  void load(const QUrl& url, int timeoutMs = kDefaultTimeoutMs);

  // Runs a function body (it ends with `return value;`) in the isolated world and gives the value as
  // JSON text; undefined reads as null. A script that throws fails with the script's error text.
  QString evaluateJsonText(const QString& functionBody, int timeoutMs = kDefaultTimeoutMs);
  nlohmann::ordered_json evaluate(const QString& functionBody, int timeoutMs = kDefaultTimeoutMs);

  // Runs a script in the page's own main world, the way page scripts run, and gives Qt's conversion of
  // its value.
  QVariant runInMainWorld(const QString& script, int timeoutMs = kDefaultTimeoutMs);

 private:
  void waitForLoad(int timeoutMs);
  QVariant run(const QString& script, quint32 worldId, int timeoutMs);

  std::unique_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<QWebEnginePage> page_;
  std::unique_ptr<QWebEngineView> view_;
  std::shared_ptr<int> loadsFinished_;
  std::shared_ptr<bool> lastLoadOk_;
};

}  // namespace test
