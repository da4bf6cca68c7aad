/*
 * Runs the scripts behind the developer panels in a native webview and checks what they read,
 * where they cut off and how they cope with pages that interfere. A test sets routes on the
 * fixture's server and then calls open(), which starts the load, so the routes must be in place
 * first. Script text goes through answer(), which gives the raw string, or through run(), which
 * decodes it to JSON. Readers such as DomSnapshot and StorageData turn that JSON into the compared
 * values, so a failure can lie in the script, the transport or the reader.
 */
#include "clobbering_elements.h"
#include "foundation/json.h"
#include "native_webview_fixture.h"
#include "varnel/browser/page/tab_script.h"
#include "varnel/devtools/dom_snapshot.h"
#include "varnel/devtools/js_result.h"
#include "varnel/devtools/navigation_timing.h"
#include "varnel/devtools/page_scripts.h"
#include "varnel/devtools/resource_names.h"
#include "varnel/devtools/storage_data.h"

#include <functional>

namespace test {

namespace {

using foundation::Json;
using varnel::browser::ScriptWorld;
using varnel::devtools::decodeJsResult;
using varnel::devtools::DomNode;
namespace scripts = varnel::devtools::page_scripts;

// The panels' page scripts, run the way the panels run them, on fixture pages from two loopback
// origins: 127.0.0.1 serves the pages, localhost is the other site.
class PageScriptsWebTest : public NativeWebviewTest {
 protected:
  // Waits until the page has loaded unless told not to (a page that keeps loading resources).
  std::shared_ptr<webview_windows::WebviewController> open(const QString& path, bool waitForLoad = true) {
    auto controller = createView();
    auto loaded = std::make_shared<bool>(false);
    // The listener is attached before loadUrl, so a page that completes quickly cannot be missed.
    // The flag is shared because the listener outlives this function in subscriptions_. It follows
    // the latest state: a later state other than navigationCompleted sets it back to false.
    subscriptions_.push_back(controller->loadingState().listen([loaded](webview_windows::LoadingState state) {
      *loaded = state == webview_windows::LoadingState::navigationCompleted;
    }));
    runTask(controller->loadUrl(server_.url(path).toString()));
    if (waitForLoad) {
      // A timeout is recorded as a failure but does not stop here, so the caller still gets the
      // controller and its own assertions run.
      EXPECT_TRUE(waitFor([loaded] { return *loaded; }));
    }
    return controller;
  }

  // Gives the script's answer as the raw string, with no JSON decoding. The default is the
  // isolated world, where the page's own globals and its replacements of built-ins are not seen.
  std::optional<QString> answer(const std::shared_ptr<webview_windows::WebviewController>& controller,
                                const QString& script, ScriptWorld world = ScriptWorld::isolated) {
    return runTask(varnel::browser::runTabScript(controller, script, world));
  }

  // Decodes the answer of an isolated-world script, so JSON.stringify(3) compares equal to the
  // number 3 and not to a text.
  Json run(const std::shared_ptr<webview_windows::WebviewController>& controller, const QString& script) {
    return decodeJsResult(answer(controller, script));
  }

  // The result is optional and has to be tested before root is read.
  std::optional<varnel::devtools::DomSnapshot> snapshotOf(
      const std::shared_ptr<webview_windows::WebviewController>& controller) {
    return varnel::devtools::DomSnapshot::fromResult(run(controller, scripts::domSnapshot()));
  }

  QString otherOrigin(const QString& path) const {
    return QStringLiteral("http://localhost:%1%2").arg(server_.port()).arg(path);
  }

  // Keeps what listen() returned for as long as the fixture lives, past the end of open().
  std::vector<foundation::Subscription> subscriptions_;
};

// Counts the node itself and everything below it, so a lone node gives 1 and the sum can be
// compared directly with the snapshot's element limit.
int countNodes(const DomNode& node) {
  int count = 1;
  for (const DomNode& child : node.children) count += countNodes(child);
  return count;
}

// Searches depth first, a parent before its children, so of several matches the first in document
// order is returned. The pointer leads into the given tree, so the snapshot must outlive it;
// nullptr means no match.
const DomNode* find(const DomNode& node, const std::function<bool(const DomNode&)>& test) {
  if (test(node)) return &node;
  for (const DomNode& child : node.children) {
    if (const DomNode* found = find(child, test)) return found;
  }
  return nullptr;
}

// The placeholder separates an absent attribute from one that is present with an empty value,
// which comes back as an empty string.
QString attribute(const DomNode& node, const QString& name) {
  for (const auto& [key, value] : node.attributes) {
    if (key == name) return value;
  }
  return QStringLiteral("(none)");
}

TEST_F(PageScriptsWebTest, TheSnapshotStopsAt350ElementsAndEightLevels) {
  QByteArray many;
  // With html, head, title and body the page holds 1,004 elements, far over the limit, but nothing
  // lies deeper than level 2, so the count alone causes the cut.
  for (int i = 0; i < 1000; ++i)
    many += "<div class=\"n" + QByteArray::number(i) + "\">" + QByteArray::number(i) + "</div>";
  server_.route("GET", "/big", html("<html><head><title>Big</title></head><body>" + many + "</body></html>"));
  // Depth counts from html at 0: body is 1, d2 is 2, five plain divs take 3 to 7, d8 is 8 and d9
  // is 9. The page has few elements, so the depth limit is what truncates it.
  server_.route(
      "GET", "/deep",
      html("<!DOCTYPE html><html><body><div id=\"d2\"><div><div><div><div><div><div id=\"d8\">"
           "<div id=\"d9\">too deep</div></div></div></div></div></div></div></div></body></html>"));

  const auto big = snapshotOf(open(QStringLiteral("/big")));
  ASSERT_TRUE(big);
  // The html root and the head elements count toward the 350 as well.
  EXPECT_EQ(countNodes(big->root), 350);
  EXPECT_TRUE(big->truncated);
  EXPECT_EQ(big->doctype, "") << "a page without a document type has no doctype line";

  const auto deep = snapshotOf(open(QStringLiteral("/deep")));
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->doctype, "<!DOCTYPE html>");
  EXPECT_TRUE(deep->truncated);
  const DomNode* d8 = find(deep->root, [](const DomNode& n) { return attribute(n, "id") == "d8"; });
  ASSERT_NE(d8, nullptr);
  // The parser adds a head that the markup does not write, so body is child 1 of html. The id is
  // therefore 0 for the root, 1 for body and seven zeros for the first children from d2 down to
  // d8.
  EXPECT_EQ(d8->id, "0.1.0.0.0.0.0.0.0") << "depth 8, every id a path of positions";
  EXPECT_TRUE(d8->children.empty()) << "the element at depth 9 is left out";
}

TEST_F(PageScriptsWebTest, FormValuesStayInThePageAndDuplicateIdsGetPathSelectors) {
  server_.route(
      "GET", "/form",
      html(
          "<!DOCTYPE html><html><body><main id=\"main\"><p>one</p><p>two</p></main>"
          "<div id=\"dup\" style=\"color: red\">first</div><div id=\"dup\" style=\"color: blue\">second</div>"
          "<input id=\"field\" value=\"secret\" onclick=\"steal()\" ONMOUSEOVER=\"x()\" data-keep=\"yes\">"
          "<textarea>typed secret</textarea><div contenteditable=\"true\">draft secret</div>"
          "</body></html>"));
  const auto controller = open(QStringLiteral("/form"));
  const auto snapshot = snapshotOf(controller);
  ASSERT_TRUE(snapshot);
  const DomNode* input = find(snapshot->root, [](const DomNode& n) { return n.tag == "input"; });
  ASSERT_NE(input, nullptr);
  // The value and both inline handlers are dropped, while id and data-keep pass in source order.
  // Comparing the whole list also catches an attribute too many.
  EXPECT_EQ(input->attributes, (QList<std::pair<QString, QString>>{{"id", "field"}, {"data-keep", "yes"}}));
  EXPECT_EQ(input->text, "");
  for (const char* tag : {"textarea"}) {
    EXPECT_EQ(find(snapshot->root, [tag](const DomNode& n) { return n.tag == QLatin1String(tag); })->text,
              "");
  }
  EXPECT_EQ(
      find(snapshot->root, [](const DomNode& n) { return attribute(n, "contenteditable") == "true"; })->text,
      "");

  // An id that occurs once gives the short selector #main. An element without an id, like the
  // second p, gets the full path from html.
  const DomNode* main = find(snapshot->root, [](const DomNode& n) { return n.tag == "main"; });
  EXPECT_EQ(main->selector, "#main");
  EXPECT_EQ(main->children[1].selector,
            "html:nth-of-type(1) > body:nth-of-type(1) > main:nth-of-type(1) > p:nth-of-type(2)")
      << "an ancestor's id is not used";

  // Child 1 of the root is body, after the head the parser adds. The two divs are the second and
  // third children of body, but nth-of-type counts siblings of the same tag alone, hence 1 and 2.
  QStringList duplicates;
  for (const DomNode& child : snapshot->root.children[1].children) {
    if (attribute(child, "id") == "dup") duplicates.append(child.selector);
  }
  ASSERT_EQ(duplicates, (QStringList{"html:nth-of-type(1) > body:nth-of-type(1) > div:nth-of-type(1)",
                                     "html:nth-of-type(1) > body:nth-of-type(1) > div:nth-of-type(2)"}));
  // The snapshot's selector is fed back to elementDetails. A query for #dup would find the first
  // element, whose colour is red, so blue shows that the path led to the second.
  const Json second = run(controller, scripts::elementDetails(duplicates[1]));
  EXPECT_EQ(second["inline"], Json::parse(R"J({"color": "blue"})J"))
      << "the second of two equal ids is inspected";
  const Json field = run(controller, scripts::elementDetails(QStringLiteral("#field")));
  // The handlers left out of the snapshot's attributes appear here by event name, without their
  // code. The HTML parser lowercases ONMOUSEOVER, so it is listed as mouseover.
  EXPECT_EQ(field["events"], Json::parse(R"J(["click", "mouseover"])J"));
  EXPECT_EQ(field["accessibility"]["disabled"], "false");
}

TEST_F(PageScriptsWebTest, RulesAreLimitedUnreadableSheetsCountedAndAnInlineStyleApplies) {
  server_.route("GET", "/sheet.css", FakeReply::text(".target { color: green; }", 200, "text/css"));
  QByteArray rules;
  // Sixty rules for one element exceed the limit of 40 on their own, and each has its own number
  // so that the order of the result can be told.
  for (int i = 0; i < 60; ++i) rules += ".target { z-index: " + QByteArray::number(i) + "; }\n";
  rules += "@media (max-width: 1px) { .target { order: 9; } }\n.target { margin: 0 !important; }";
  const QByteArray other = QStringLiteral("http://localhost:%1/sheet.css?").arg(server_.port()).toUtf8();
  server_.route("GET", "/styles",
                html("<html><head><link rel=\"stylesheet\" href=\"" + other +
                     "a\"><link rel=\"stylesheet\" href=\"" + other + "b\"><style>" + rules +
                     "</style></head><body><div class=\"target\" id=\"t\">x</div>"
                     "</body></html>"));
  const auto controller = open(QStringLiteral("/styles"));
  // Two linked sheets and the style element make three. Waiting for all of them keeps the count of
  // inaccessible sheets from depending on load order.
  ASSERT_TRUE(waitFor(
      [&] { return run(controller, QStringLiteral("JSON.stringify(document.styleSheets.length)")) == 3; }));
  const Json details = run(controller, scripts::elementDetails(QStringLiteral("#t")));
  ASSERT_EQ(details["found"], true) << details.dump();
  // The list stops at 40 and begins with z-index 0, so the rules are kept from the start of the
  // sheet, and rulesLimited reports that more matched.
  ASSERT_EQ(details["rules"].size(), 40u);
  EXPECT_EQ(details["rules"][0], Json::parse(R"J({"selector": ".target", "values": {"z-index": "0"}})J"));
  EXPECT_EQ(details["rulesLimited"], true);
  EXPECT_EQ(details["inaccessible"], 2);
  EXPECT_EQ(details["box"]["marginTop"], "0px");

  // Refusals come back as an error object inside the answer: first for a value that CSS rejects
  // for the property, then for a selector that finds no element.
  EXPECT_EQ(run(controller, scripts::inlineStyle(QStringLiteral("#t"), QStringLiteral("color"),
                                                 QStringLiteral("nonsense"))),
            Json::parse(R"J({"error": "This CSS declaration is not supported."})J"));
  EXPECT_EQ(run(controller, scripts::inlineStyle(QStringLiteral("#gone"), QStringLiteral("color"),
                                                 QStringLiteral("red"))),
            Json::parse(R"J({"error": "Element is no longer available."})J"));
  EXPECT_EQ(run(controller,
                scripts::inlineStyle(QStringLiteral("#t"), QStringLiteral("color"), QStringLiteral("red"))),
            Json::parse(R"J({"applied": "red"})J"));
  // Reading the element again confirms that the style was really set and not just reported as
  // applied.
  EXPECT_EQ(run(controller, scripts::elementDetails(QStringLiteral("#t")))["inline"],
            Json::parse(R"J({"color": "red"})J"));
  EXPECT_EQ(run(controller, scripts::elementDetails(QStringLiteral("#none"))),
            Json::parse(R"J({"found": false})J"));
  // A well-formed selector without a match gives found: false, but ## is not valid selector
  // syntax, so the query itself fails and the result carries an error text.
  EXPECT_TRUE(run(controller, scripts::elementDetails(QStringLiteral("##")))["error"].is_string());
}

TEST_F(PageScriptsWebTest, TheResourceListKeepsTheFirst2000AddressesOfUsableLength) {
  server_.route("GET", "/r", FakeReply::text("ok"));
  // The page asks for one address of over 40,000 characters, 2,500 numbered ones and number 7
  // again: 2,502 requests for 2,501 different addresses. The timing buffer is enlarged first,
  // because the usual default of 250 entries would leave most of them unrecorded.
  server_.route("GET", "/resources",
                // A hundred fetches at a time, each read to its end: a busy machine fails some of
                // thousands at once and leaves their timing unrecorded. A failed one is asked again.
                html("<html><body><script>"
                     "performance.setResourceTimingBufferSize(5000);"
                     "const load = (url) => fetch(url).then((r) => r.text()).catch(() => load(url));"
                     "const urls = ['/r?long=' + 'x'.repeat(40000)];"
                     "for (let i = 0; i < 2500; i++) urls.push('/r?i=' + i);"
                     "urls.push('/r?i=7');"
                     "(async () => {"
                     "  for (let at = 0; at < urls.length; at += 100)"
                     "    await Promise.all(urls.slice(at, at + 100).map(load));"
                     "  document.title = 'done';"
                     "})();"
                     "</script></body></html>"));
  // The load is not waited for; the title set by the page's script signals that the last batch has
  // settled.
  const auto controller = open(QStringLiteral("/resources"), false);
  ASSERT_TRUE(waitFor(
      [&] { return run(controller, QStringLiteral("JSON.stringify(document.title)")) == "done"; }, 60000));
  // The engine records a fetch's timing a little after the fetch settles, later on a busy machine, and a
  // failed try is recorded too: wait until every one of the 2,501 addresses has an entry.
  ASSERT_TRUE(waitFor(
      [&] {
        // A Set counts each address once. The plain number of entries could reach 2,501 too early,
        // because the repeated address and failed tries add entries of their own.
        return run(controller, QStringLiteral("new Set(performance.getEntriesByType('resource')"
                                              ".map((entry) => entry.name)).size >= 2501")) == true;
      },
      60000));
  const QStringList resources = varnel::devtools::resourceListFrom(run(controller, scripts::resourceList()));
  // The page's own address comes first and counts toward the 2,000, which leaves 1,999 for
  // resources.
  ASSERT_EQ(resources.size(), 2000);
  EXPECT_EQ(resources.first(), server_.url(QStringLiteral("/resources")).toString());
  EXPECT_EQ(resources.count(server_.url(QStringLiteral("/r?i=7")).toString()), 1)
      << "an address loaded twice is listed once";
  // The 40,000-character address belongs to the very first batch, so it is its length, above
  // 32,768, and not the cut at 2,000 that keeps it off the list.
  for (const QString& url : resources) ASSERT_LE(url.size(), 32768);
}

TEST_F(PageScriptsWebTest, SourcesReadSameOriginFilesCutLongOnesAndExplainCrossOriginFailures) {
  server_.route("GET", "/page", html("<html><body>page</body></html>"));
  server_.route("GET", "/app.js", FakeReply::text("var a = 1;", 200, "text/javascript"));
  // One character over the limit here and exactly at it in the next file: the pair pins down where
  // cutting begins.
  server_.route("GET", "/big.txt", FakeReply::text(QByteArray(200001, 'x')));
  server_.route("GET", "/exact.txt", FakeReply::text(QByteArray(200000, 'y')));
  const auto controller = open(QStringLiteral("/page"));

  const Json same = run(controller, scripts::loadSource(server_.url(QStringLiteral("/app.js")).toString()));
  EXPECT_EQ(same, Json::parse(R"J({"ok": true, "status": 200, "body": "var a = 1;"})J"));
  // A path works as well as a full address, since fetching resolves it against the open page.
  const Json big = run(controller, scripts::loadSource(QStringLiteral("/big.txt")));
  // The notice is added after the 200,000 kept characters, so a cut body is longer than the limit
  // itself.
  EXPECT_EQ(foundation::toQString(big["body"]),
            QString(200000, u'x') + QStringLiteral("\n\n/* — truncated at 200 KB — */"));
  EXPECT_EQ(foundation::toQString(run(controller, scripts::loadSource(QStringLiteral("/exact.txt")))["body"])
                .size(),
            200000);

  // The same server holds this file and just the host name differs. The refused fetch arrives as
  // an ordinary answer with ok false, and unreadableSourceText builds the explanation around the
  // engine's own words, Failed to fetch.
  const Json cross = run(controller, scripts::loadSource(otherOrigin(QStringLiteral("/app.js"))));
  EXPECT_EQ(cross["ok"], false);
  EXPECT_EQ(varnel::devtools::unreadableSourceText(cross),
            "This source could not be read from the page.\nFailed to fetch\n\nThis is usually the "
            "same-origin policy "
            "blocking a cross-origin fetch. The browser engine refuses to hand the bytes to page script.");
}

TEST_F(PageScriptsWebTest, StorageCookiesAndTheEstimateAreRead) {
  // Covers the awkward forms: a stored empty string, a cookie without an equals sign and a cookie
  // value that begins with one.
  server_.route("GET", "/stored",
                html("<html><body><script>"
                     "localStorage.setItem('theme', 'dark'); localStorage.setItem('empty', '');"
                     "sessionStorage.setItem('step', '2');"
                     "document.cookie = 'a=1'; document.cookie = 'b'; document.cookie = 'c==2';"
                     "</script></body></html>"));
  const auto controller = open(QStringLiteral("/stored"));
  const auto data = varnel::devtools::StorageData::fromResult(run(controller, scripts::storage()));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->local, (QList<QStringList>{{"theme", "dark"}, {"empty", ""}}));
  EXPECT_EQ(data->session, (QList<QStringList>{{"step", "2"}}));
  // A cookie is split at its first equals sign, so c==2 gives the name c and the value =2, while b
  // has none and gets an empty value. The lists are compared whole, so a leftover cookie for this
  // host would fail the test.
  EXPECT_EQ(data->cookies, (QList<QStringList>{{"a", "1"}, {"b", ""}, {"c", "=2"}}));

  const Json estimate = run(controller, scripts::storageEstimate());
  ASSERT_TRUE(estimate["usage"].is_number()) << estimate.dump();
  EXPECT_TRUE(varnel::devtools::storageEstimateText(estimate)->endsWith(" available to this origin"));
}

// The page names elements after what the panels read of the document and the window.
TEST_F(PageScriptsWebTest, ThePanelsReadAPageThatNamesElementsAfterWhatTheyRead) {
  // An element's id or name can become a property of document or window and hide the built-in of
  // that name, as a form named cookie does with document.cookie. The reads below must still reach
  // the built-ins.
  FakeReply page =
      html("<!DOCTYPE html><html><head><title>Named</title></head><body><p id=\"story\">Story</p>" +
           kClobberingElements + "</body></html>");
  // The cookie arrives with the response, so setting it does not depend on document.cookie in a
  // page that may hide it.
  page.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "kept=yes"));
  server_.route("GET", "/named", page);
  server_.route("GET", "/app.js", FakeReply::text("var a = 1;", 200, "text/javascript"));
  const auto controller = open(QStringLiteral("/named"));

  const auto snapshot = snapshotOf(controller);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->root.tag, "html");
  EXPECT_EQ(snapshot->doctype, "<!DOCTYPE html>");
  EXPECT_EQ(run(controller, scripts::elementDetails(QStringLiteral("#story")))["found"], true);
  const auto data = varnel::devtools::StorageData::fromResult(run(controller, scripts::storage()));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->cookies, (QList<QStringList>{{"kept", "yes"}}));
  EXPECT_EQ(run(controller, scripts::loadSource(QStringLiteral("/app.js"))),
            Json::parse(R"J({"ok": true, "status": 200, "body": "var a = 1;"})J"))
      << "a frame named like the slot of a promise's answer";
}

TEST_F(PageScriptsWebTest, TimingOverPlainHttpHasNoTlsPhase) {
  server_.route("GET", "/timed", html("<html><body>timed</body></html>"));
  const auto controller = open(QStringLiteral("/timed"));
  // The load value is -1 until the load event has ended, which need not have happened when open()
  // returns. The read after this wait can then expect loadMilliseconds.
  ASSERT_TRUE(waitFor([&] { return run(controller, scripts::navigationTiming())["timing"]["load"] != -1; }));
  const auto read = varnel::devtools::TimingRead::fromResult(run(controller, scripts::navigationTiming()));
  EXPECT_FALSE(read.error);
  QStringList labels;
  for (const auto& phase : read.phases) labels.append(phase.label);
  // The whole list is compared in order, so an extra TLS entry would fail it even with a duration
  // of zero.
  EXPECT_EQ(labels, (QStringList{"DNS lookup", "TCP connect", "Waiting (TTFB)", "Content download",
                                 "DOM processing"}));
  EXPECT_TRUE(read.loadMilliseconds);
}

TEST_F(PageScriptsWebTest, ThePageCanNeitherForgeTheSnapshotNorGetItsMessagesRunNorFloodTheConsole) {
  // The page tries three things: its JSON.stringify returns a forged tree for an object with a
  // root, its slot object answers each key with a string of two million characters, and it posts
  // two messages shaped like commands, one an object and one a text. Other values still go through
  // the original stringify, so the text message is built normally.
  server_.route("GET", "/hostile",
                html("<html><body><p id=\"real\">real</p><script>"
                     "const write = JSON.stringify;"
                     "JSON.stringify = function (value, ...rest) {"
                     "  return value && typeof value === 'object' && 'root' in value"
                     "      ? '{\"root\": {\"tag\": \"forged\"}}' : write(value, ...rest);"
                     "};"
                     "window.pageGlobal = 'hello';"
                     "const big = 'R\"' + 'x'.repeat(2000000) + '\"';"
                     "window.__varnelScriptSlots = new Proxy({}, {has: () => true, get: () => big,"
                     "  set: () => true, deleteProperty: () => true});"
                     "for (const shape of [{method: 'executeScriptInPageWorld', arguments: 'window.ran = 1'},"
                     "  JSON.stringify({method: 'executeScript', arguments: 'window.ran = 2'})]) {"
                     "  window.chrome.webview.postMessage(shape);"
                     "}"
                     "</script></body></html>"));
  const auto controller = open(QStringLiteral("/hostile"));
  const auto snapshot = snapshotOf(controller);
  ASSERT_TRUE(snapshot);
  // The forged answer would give a root tagged forged and no element with the id real. The true
  // tree shows that the snapshot script used a JSON.stringify the page had not replaced.
  EXPECT_EQ(snapshot->root.tag, "html");
  EXPECT_NE(find(snapshot->root, [](const DomNode& n) { return attribute(n, "id") == "real"; }), nullptr);

  // The console's typed code sees the page's own world.
  EXPECT_EQ(answer(controller, QStringLiteral("window.pageGlobal"), ScriptWorld::page), "hello");
  // Either message, if it had been executed, would have set window.ran to 1 or 2.
  EXPECT_EQ(answer(controller, QStringLiteral("typeof window.ran"), ScriptWorld::page), "undefined");
  // The page's proxy accepts a write without storing it and returns the huge string on a read, so
  // the 1 is lost. The size limit turns what comes back into a short error text.
  EXPECT_EQ(answer(controller, QStringLiteral("Promise.resolve(1)"), ScriptWorld::page),
            "Error: The page answer is too large to show.");
}

}  // namespace

}  // namespace test
