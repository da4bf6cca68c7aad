/*
 * Drives a real web page from a test: it loads HTML or a URL and runs JavaScript there, spinning
 * the Qt event loop while it waits and throwing std::runtime_error on a timeout or failure. The
 * constructor installs a script that captures the JSON writer as each document is created, so a
 * document has to be loaded before anything is evaluated. evaluate parses what evaluateJsonText
 * returns, which wraps the function body, sends it through run and unpacks the reply;
 * runInMainWorld calls run directly, without that wrapping.
 */
#include "web_view_fixture.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <optional>
#include <stdexcept>

namespace test {

namespace {

// Kept where page code cannot reach it: a non-writable, non-configurable property of the isolated
// world's global object, taken before any other script of the document runs.
constexpr char kCaptureStringify[] = R"JS(
(() => {
  const stringify = JSON.stringify;
  Object.defineProperty(globalThis, '__varnelTestStringify', {
    value: (value) => stringify.call(JSON, value),
    writable: false,
    configurable: false,
  });
})();
)JS";

// The text becomes the inside of a function, so it needs its own return: "return 1 + 1;" yields
// {"ok":true,"value":2}. Without a return the value is undefined, which JSON would drop along with
// its key, hence the null. A promise is not awaited.
QString wrapForJson(const QString& functionBody) {
  return QStringLiteral(R"JS(
(() => {
  const write = globalThis.__varnelTestStringify;
  try {
    const value = (function () { %1 })();
    return write({ ok: true, value: value === undefined ? null : value });
  } catch (error) {
    return write({ ok: false, error: String(error && error.message !== undefined ? error.message : error) });
  }
})()
)JS")
      .arg(functionBody);
}

}  // namespace

WebViewFixture::WebViewFixture()
    : profile_(std::make_unique<QWebEngineProfile>()),
      page_(std::make_unique<QWebEnginePage>(profile_.get())),
      view_(std::make_unique<QWebEngineView>()),
      loadsFinished_(std::make_shared<int>(0)),
      lastLoadOk_(std::make_shared<bool>(false)) {
  view_->setPage(page_.get());
  view_->resize(800, 600);

  QWebEngineScript capture;
  capture.setName(QStringLiteral("capture-json-writer"));
  capture.setSourceCode(QString::fromUtf8(kCaptureStringify));
  capture.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // Must be the world evaluateJsonText runs in, since each world has its own global object.
  capture.setWorldId(QWebEngineScript::ApplicationWorld);
  capture.setRunsOnSubFrames(false);
  page_->scripts().insert(capture);

  // The lambda shares ownership of the counters instead of capturing the fixture.
  QObject::connect(page_.get(), &QWebEnginePage::loadFinished,
                   [finished = loadsFinished_, lastOk = lastLoadOk_](bool ok) {
                     ++*finished;
                     *lastOk = ok;
                   });
}

// The view and the page go before the profile they use, as Qt WebEngine requires.
WebViewFixture::~WebViewFixture() {
  view_.reset();
  page_.reset();
  profile_.reset();
}

void WebViewFixture::loadHtml(const QString& html, const QUrl& baseUrl, int timeoutMs) {
  // Taken before the load starts, so earlier loads don't count: with 2 finished, the wait ends at
  // 3.
  const int before = *loadsFinished_;
  page_->setHtml(html, baseUrl);
  if (!QTest::qWaitFor([this, before] { return *loadsFinished_ > before; }, timeoutMs)) {
    throw std::runtime_error("The page did not finish loading in time.");
  }
  if (!*lastLoadOk_) {
    throw std::runtime_error("The page failed to load.");
  }
}

void WebViewFixture::load(const QUrl& url, int timeoutMs) {
  const int before = *loadsFinished_;
  page_->load(url);
  if (!QTest::qWaitFor([this, before] { return *loadsFinished_ > before; }, timeoutMs)) {
    throw std::runtime_error("The page did not finish loading in time.");
  }
  if (!*lastLoadOk_) {
    throw std::runtime_error("The page failed to load: " + url.toString().toStdString());
  }
}

QString WebViewFixture::evaluateJsonText(const QString& functionBody, int timeoutMs) {
  const QVariant result = run(wrapForJson(functionBody), QWebEngineScript::ApplicationWorld, timeoutMs);
  // An exception in the body still arrives as a string, with ok false; a syntax error or an absent
  // writer leaves no string at all.
  if (result.typeId() != QMetaType::QString) {
    throw std::runtime_error("The script's result was not written as JSON text.");
  }
  const auto envelope = nlohmann::ordered_json::parse(result.toString().toStdString());
  if (!envelope.value("ok", false)) {
    throw std::runtime_error("The script failed: " + envelope.value("error", std::string()));
  }
  // The ordered type keeps the keys as the script wrote them: {"b":1,"a":2} stays in that order.
  return QString::fromStdString(envelope["value"].dump());
}

nlohmann::ordered_json WebViewFixture::evaluate(const QString& functionBody, int timeoutMs) {
  return nlohmann::ordered_json::parse(evaluateJsonText(functionBody, timeoutMs).toStdString());
}

QVariant WebViewFixture::runInMainWorld(const QString& script, int timeoutMs) {
  return run(script, QWebEngineScript::MainWorld, timeoutMs);
}

QVariant WebViewFixture::run(const QString& script, quint32 worldId, int timeoutMs) {
  // Shared, so that a result arriving after a timeout finds live storage.
  auto result = std::make_shared<std::optional<QVariant>>();
  page_->runJavaScript(script, worldId, [result](const QVariant& value) { *result = value; });
  // A script yielding undefined also ends the wait, because the optional then holds an invalid
  // QVariant rather than nothing.
  if (!QTest::qWaitFor([&result] { return result->has_value(); }, timeoutMs)) {
    throw std::runtime_error("The script did not finish in time.");
  }
  return **result;
}

}  // namespace test
