/*
 * Runs the script from PageBridgeScript in loaded pages and checks what it posts. The fixture
 * class registers two scripts for document creation: one that puts an array in place of the
 * channel to the host, and the bridge itself. A test then loads HTML, dispatches synthetic mouse
 * or touch events, and reads the posted JSON back with posted(). The array only grows while a
 * document is open, so reports are matched by the order of the events.
 */
#include "varnel/browser/page_bridge_script.h"
#include "clobbering_elements.h"
#include "event_wait.h"
#include "web_view_fixture.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <gtest/gtest.h>

namespace {

using varnel::browser::PageBridgeScript;

// The bridge over a stand-in for the web view's channel that keeps what was posted in window.__posted.
class PageBridgeTest : public ::testing::Test {
 protected:
  // Both scripts are registered before a test loads its page, because a script for document
  // creation takes effect with the next load.
  PageBridgeTest() {
    add(QStringLiteral("stand-in"),
        QStringLiteral(
            "window.__posted = [];"
            "window.chrome = { webview: { postMessage: function (m) { window.__posted.push(m); } } };"));
    add(QStringLiteral("bridge"), PageBridgeScript::source());
  }

  void add(const QString& name, const QString& source) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // The scripts go into frames too, so the check for VarnelContext in a frame tests what the
    // bridge does there, not whether it was injected.
    script.setRunsOnSubFrames(true);
    fixture.page().scripts().insert(script);
  }

  // Right-clicks the element the page script selects.
  void rightClick(const QString& selector, const QString& inFrame = QString()) {
    // A srcdoc frame has the origin of its parent, so the page may reach into its contentDocument.
    const QString root = inFrame.isEmpty()
                             ? QStringLiteral("document")
                             : QStringLiteral("document.querySelector('%1').contentDocument").arg(inFrame);
    fixture.runInMainWorld(
        QStringLiteral("%1.querySelector('%2').dispatchEvent(new MouseEvent('contextmenu', "
                       "{bubbles: true, cancelable: true, clientX: 5, clientY: 6}));")
            .arg(root, selector));
  }

  // The JSON is parsed twice: the outer text is the array, and each item in it is the JSON text
  // that was given to postMessage. An item posted as an object would make get throw.
  QList<nlohmann::ordered_json> posted() {
    const QString text = fixture.runInMainWorld(QStringLiteral("JSON.stringify(window.__posted)")).toString();
    QList<nlohmann::ordered_json> out;
    for (const auto& item : nlohmann::ordered_json::parse(text.toStdString())) {
      out.append(nlohmann::ordered_json::parse(item.get<std::string>()));
    }
    return out;
  }

  test::WebViewFixture fixture;
};

const QString kPage = QStringLiteral(
    "<html><head><title>Fixture</title></head><body>"
    "<a id='pic' href='https://fixture.test/to'><img id='img' src='https://fixture.test/i.png' alt='Alt'></a>"
    "<a id='long' href='/far'>%1</a>"
    "<p id='text'>Some words here</p>"
    "<iframe id='frame' srcdoc='<p id=inner>inside</p>'></iframe>"
    "</body></html>");

TEST_F(PageBridgeTest, ReportsTheTargetOfARightClick) {
  // The link text has 130 characters, and the report's title is expected to be cut to 120.
  fixture.loadHtml(kPage.arg(QString(130, QLatin1Char('x'))));
  rightClick(QStringLiteral("#img"));
  rightClick(QStringLiteral("#long"));
  rightClick(QStringLiteral("#text"));
  // The selection stays in place for both clicks that follow: the link is still reported as a
  // link, and the paragraph, which was reported as the page before, now gives the selected text.
  fixture.runInMainWorld(
      QStringLiteral("getSelection().selectAllChildren(document.getElementById('text'));"));
  rightClick(QStringLiteral("#pic"));
  rightClick(QStringLiteral("#text"));

  const QList<nlohmann::ordered_json> reports = posted();
  ASSERT_EQ(reports.size(), 5);
  EXPECT_EQ(reports[0]["type"], "image") << "an image inside a link is an image";
  EXPECT_EQ(reports[0]["imageUrl"], "https://fixture.test/i.png");
  EXPECT_EQ(reports[0]["title"], "Alt");
  EXPECT_EQ(reports[0]["x"], 5);
  EXPECT_EQ(reports[1]["type"], "link");
  EXPECT_EQ(reports[1]["url"], "https://fixture.test/far");
  EXPECT_EQ(reports[1]["title"].get<std::string>().size(), 120u);
  EXPECT_EQ(reports[2]["type"], "page");
  EXPECT_EQ(reports[2]["title"], "Fixture");
  EXPECT_EQ(reports[3]["type"], "link") << "a link wins over a selection elsewhere";
  EXPECT_EQ(reports[4]["type"], "text");
  EXPECT_EQ(reports[4]["selectedText"], "Some words here");
}

// The page names elements after the document's properties: its title is still the one reported.
TEST_F(PageBridgeTest, ReportsTheRealTitleOfAPageThatNamesAnElementTitle) {
  fixture.loadHtml(QStringLiteral("<html><head><title>Fixture</title></head><body><p id='text'>Words</p>"
                                  "<video id='clip' src='https://fixture.test/v.webm'></video>") +
                   QString::fromUtf8(test::kClobberingElements) + QStringLiteral("</body></html>"));
  for (const char* id : {"text", "clip"}) {
    // Taking getElementById from the prototype finds the element even when a named element hides
    // the document's own property.
    fixture.runInMainWorld(
        QStringLiteral("Document.prototype.getElementById.call(document, '%1').dispatchEvent("
                       "new MouseEvent('contextmenu', {bubbles: true, cancelable: true}));")
            .arg(QLatin1String(id)));
  }
  const QList<nlohmann::ordered_json> reports = posted();
  ASSERT_EQ(reports.size(), 2);
  EXPECT_EQ(reports[0]["type"], "page");
  EXPECT_EQ(reports[0]["title"], "Fixture");
  EXPECT_EQ(reports[1]["type"], "video");
  EXPECT_EQ(reports[1]["title"], "Fixture");
}

TEST_F(PageBridgeTest, FramesReportNothing) {
  fixture.loadHtml(kPage.arg(QStringLiteral("far")));
  // The frame loads its content separately. Until the paragraph exists, the selector in rightClick
  // would give null and the dispatch would throw.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return fixture
            .runInMainWorld(
                QStringLiteral("!!document.querySelector('#frame').contentDocument.getElementById('inner')"))
            .toBool();
      },
      test::kEventWaitMs));
  rightClick(QStringLiteral("#inner"), QStringLiteral("#frame"));
  EXPECT_TRUE(posted().isEmpty());
  EXPECT_FALSE(
      fixture
          .runInMainWorld(QStringLiteral("'VarnelContext' in document.querySelector('#frame').contentWindow"))
          .toBool());
}

TEST_F(PageBridgeTest, ALongPressReportsUnlessTheTouchMovedMoreThanTenPixels) {
  fixture.loadHtml(kPage.arg(QStringLiteral("far")));
  // The touch starts at x = 20 and moves once by dx. No touchend is sent, so the finger counts as
  // down for as long as the test waits.
  const QString press = QStringLiteral(
      "(function (dx) {"
      "  var el = document.getElementById('text');"
      "  function touch(x) { return new Touch({identifier: 1, target: el, clientX: 20 + x, clientY: 20}); }"
      "  el.dispatchEvent(new TouchEvent('touchstart', {bubbles: true, touches: [touch(0)]}));"
      "  el.dispatchEvent(new TouchEvent('touchmove', {bubbles: true, touches: [touch(dx)]}));"
      "})(%1);");
  fixture.runInMainWorld(press.arg(11));
  // Nothing can be concluded before the long press would have fired, so the test waits for its
  // full time and 200 ms more.
  QTest::qWait(PageBridgeScript::kLongPressMs + 200);
  EXPECT_TRUE(posted().isEmpty());
  // Exactly 10 pixels is still within the limit, so the same press now reports. Its x is 20, where
  // the touch began, not 30, where it moved to.
  fixture.runInMainWorld(press.arg(10));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !posted().isEmpty(); }, test::kEventWaitMs));
  EXPECT_EQ(posted().first()["x"], 20);
}

}  // namespace
