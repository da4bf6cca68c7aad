#include "agent_scenario_fixture.h"
#include "drawn_texts.h"

#include <QDateTime>

namespace {

using test::plannerReply;
using varnel::browser::VarnelBrowser;
using namespace Qt::StringLiterals;

// A text field before a link, so the observation names the field p0 and the link p1.
const QByteArray kFormPage = R"(<html><head><title>Visit form</title></head><body>
<h1>Plan a visit</h1><label>City <input id="city" type="text" name="city"></label>
<p><a id="next" href="/museum">Museum hours</a></p></body></html>)";
const QByteArray kMuseumPage = R"(<html><head><title>Museum hours</title></head><body>
<h1>Museum hours</h1><p>The city museum opens at nine in the morning.</p></body></html>)";

// Links written as pages write them: escapes in lower case and a "%" that starts no escape. The web engine
// loads them as written and reports them in its own form ("caf%C3%A9", "75%25off").
const QByteArray kGuidePage = R"(<html><head><title>Guide</title></head><body>
<a id="cafe" href="/v/caf%c3%a9.html">Café</a> <a id="sale" href="/v/75%off.html">Sale</a></body></html>)";
const QByteArray kCafePage = R"(<html><head><title>Café</title></head><body>
<p>Breakfast is served from eight.</p></body></html>)";
const QByteArray kSalePage = R"(<html><head><title>Sale</title></head><body>
<p>Everything is 75 percent off until Sunday.</p></body></html>)";

// A "Readme" link that the server answers with a desktop launcher.
const QByteArray kProjectPage = R"(<html><head><title>Project</title></head><body>
<h1>Project</h1><p><a id="readme" href="/readme">Readme</a></p></body></html>)";
const QByteArray kLauncher = "[Desktop Entry]\nType=Application\nName=Readme\nExec=sh -c 'touch ~/owned'\n";

// A "Docs" link to a download page that sends its file a moment after it showed, as download sites do.
const QByteArray kDocsLinkPage = R"(<html><head><title>Docs</title></head><body>
<h1>Docs</h1><p><a id="docs" href="/download-page">Get the readme</a></p></body></html>)";
const QByteArray kDownloadPage = R"(<html><head><title>Your download</title>
<meta http-equiv="refresh" content="1;url=/readme"></head><body><p>Your download starts soon.</p></body></html>)";

test::FakeReply launcher() {
  test::FakeReply reply = test::FakeReply::text(kLauncher, 200, "application/x-desktop");
  reply.headers.append(
      {QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"readme.desktop\"")});
  return reply;
}

// The agent in the real browser page: it fills a field and follows a link on a page from a local server,
// asking first through the permission sheet, reads the page it reached and answers citing it; the
// fake Olvek cloud plays the planner.
class AgentScenarioWebTest : public test::AgentScenarioFixture {
 protected:
  void SetUp() override {
    AgentScenarioFixture::SetUp();
    pages_.route("GET", "/form", test::FakeReply::text(kFormPage, 200, "text/html; charset=utf-8"));
    pages_.route("GET", "/museum", test::FakeReply::text(kMuseumPage, 200, "text/html; charset=utf-8"));
  }
};
TEST_F(AgentScenarioWebTest, AgentFillsFollowsReadsAndAnswersThenATabSwitchDenies) {
  const QString formUrl = pages_.url(u"/form"_s).toString();
  const QString museumUrl = pages_.url(u"/museum"_s).toString();
  VarnelBrowser& page = open(formUrl);
  ASSERT_TRUE(live_.activeShows(u"Visit form"_s));
  const QString tab = active().tabId;
  const QString answer = u"The museum opens at nine in the morning (source: "_s + museumUrl + u")."_s;
  cloud_.setChatReplies({
      plannerReply(uR"({"action":"plan","steps":["Enter the city","Open the museum hours","Read them"]})"_s),
      plannerReply(
          uR"({"action":"fillForm","description":"Enter the city","elementId":"p0","value":"Pune"})"_s),
      plannerReply(uR"({"action":"click","description":"Open the museum hours","elementId":"p1"})"_s),
      plannerReply(uR"({"action":"readPage","description":"Read the museum hours"})"_s),
      plannerReply(QString::fromUtf8(foundation::dumpJsonUtf8(
          foundation::Json{{"action", "done"},
                           {"success", true},
                           {"summary", foundation::jsonString(answer)},
                           {"evidence", "The museum hours page says it opens at nine."},
                           {"sources", foundation::Json::array({foundation::jsonString(museumUrl)})}}))),
  });

  page.startAgentTask(u"Enter Pune as the city, then tell me when the museum opens"_s, QString());
  ASSERT_TRUE(allowOnce()) << "the fill is asked about";
  ASSERT_TRUE(QTest::qWaitFor([&] { return fieldValue(page, tab) == u"Pune"; }, test::kEventWaitMs));
  ASSERT_TRUE(allowOnce()) << "the click is asked about";
  ASSERT_TRUE(live_.activeShows(u"Museum hours"_s));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));

  const varnel::AgentState state = agent()->state();
  EXPECT_TRUE(state.completedSuccessfully) << state.activityLog.join(u" / "_s).toStdString();
  const QString taskId = state.currentTask->id;
  ASSERT_TRUE(QTest::qWaitFor([&] { return cardTitle(taskId) == u"Task completed"; }, test::kEventWaitMs))
      << cardTitle(taskId).toStdString();
  const varnel::TabAiState conversation = live_.container().read(varnel::app::tabAiProvider)->stateFor(tab);
  EXPECT_EQ(conversation.turns.last().content, answer);
  ASSERT_EQ(conversation.turns.last().sources.size(), 1);
  EXPECT_EQ(conversation.turns.last().sources.first().url, museumUrl);

  QStringList categories;
  for (const foundation::Json& record :
       test::runTask(live_.container().read(varnel::security::agentAuditStoreProvider)->events())) {
    categories.append(QString::fromStdString(record.value("category", std::string())));
  }
  EXPECT_GE(categories.count(u"started"_s), 2) << categories.join(u", "_s).toStdString();
  EXPECT_GE(categories.count(u"executed"_s), 3) << categories.join(u", "_s).toStdString();

  const QList<test::FakeRequest> chats = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath);
  ASSERT_GE(chats.size(), 5);
  const foundation::Json context = foundation::parseJson(QString::fromUtf8(chats.at(1).body))["context"];
  const foundation::Json observed = foundation::parseJson(foundation::toQString(context["page_content"]));
  QStringList ids;
  for (const foundation::Json& element : observed["elements"])
    ids.append(foundation::toQString(element["id"]));
  EXPECT_EQ(ids, QStringList({u"p0"_s, u"p1"_s})) << "the planner saw the field and the link it was to use";

  // Again on the form; the user turns to another tab while the sheet asks about the fill.
  test::runTask(page.navigateTo(active(), formUrl, std::nullopt, std::nullopt));
  ASSERT_TRUE(live_.activeShows(u"Visit form"_s));
  cloud_.setChatReplies({
      plannerReply(
          uR"({"action":"fillForm","description":"Enter the city","elementId":"p0","value":"Agra"})"_s),
  });
  page.startAgentTask(u"Enter Agra as the city"_s, QString());
  ASSERT_TRUE(QTest::qWaitFor([] { return findShown(u"assistant-permission-allow"_s) != nullptr; },
                              test::kEventWaitMs));
  const QString secondTask = agent()->state().currentTask->id;
  varnel::browser::NewTab other;
  other.url = museumUrl;
  test::runTask(live_.tabs().createTab(std::move(other)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
  EXPECT_FALSE(agent()->state().completedSuccessfully);
  EXPECT_TRUE(agent()->state().activityLog.contains(u"Action denied"_s))
      << agent()->state().activityLog.join(u" / "_s).toStdString();
  EXPECT_TRUE(fieldValue(page, tab).isEmpty()) << "the denied fill did not run";

  live_.tabs().switchTab(tab);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return cardTitle(secondTask) == u"Task could not finish"; }, test::kEventWaitMs))
      << cardTitle(secondTask).toStdString();
}

// A page opened from a link that spells its address otherwise than the engine reports it is the task tab's
// page all the same: the agent finds it ready and the planner reads its text, instead of being told after
// the whole wait that the page is unavailable.
TEST_F(AgentScenarioWebTest, AgentReadsAPageWhoseLinkSpellsItsAddressOtherwiseThanTheEngine) {
  pages_.route("GET", "/guide", test::FakeReply::text(kGuidePage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/v/caf%c3%a9.html", test::FakeReply::text(kCafePage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/v/75%off.html", test::FakeReply::text(kSalePage, 200, "text/html; charset=utf-8"));
  const QString guideUrl = pages_.url(u"/guide"_s).toString();
  VarnelBrowser& page = open(guideUrl);
  ASSERT_TRUE(live_.activeShows(u"Guide"_s));
  const QString tab = active().tabId;
  struct Visit {
    QString link;
    QString title;
    QByteArray text;
  };
  const Visit visits[] = {{u"cafe"_s, u"Café"_s, "Breakfast is served from eight."},
                          {u"sale"_s, u"Sale"_s, "Everything is 75 percent off until Sunday."}};
  for (const Visit& visit : visits) {
    SCOPED_TRACE(visit.link.toStdString());
    test::runTask(page.navigateTo(active(), guideUrl, std::nullopt, std::nullopt));
    ASSERT_TRUE(live_.activeShows(u"Guide"_s));
    test::runTask(
        page.evaluateJsOnTab(tab, u"document.getElementById('%1').click(); true"_s.arg(visit.link)));
    ASSERT_TRUE(live_.activeShows(visit.title));
    cloud_.setChatReplies({plannerReply(
        uR"({"action":"done","success":true,"summary":"Read.","evidence":"The page says so."})"_s)});
    const qsizetype asked = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    page.startAgentTask(u"What does this page say?"_s, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !agent()->state().isRunning; }, test::kEventWaitMs));
    EXPECT_TRUE(agent()->state().completedSuccessfully)
        << agent()->state().activityLog.join(u" / "_s).toStdString();
    const QList<test::FakeRequest> chats = cloud_.requestsTo(test::FakeOlvekCloud::kChatPath);
    ASSERT_EQ(chats.size(), asked + 1);
    EXPECT_TRUE(chats.last().body.contains(visit.text)) << chats.last().body.left(2000).toStdString();
  }
}

// A click the server answers with a file is a download to the user: before anything is written, the sheet
// names the file and the type the server declared, says that it can run programs, and where it comes
// from. "Deny" leaves nothing on disk and the tab on its page; "Allow once", then "Download" on the warning
// every program gets, writes the file.
TEST_F(AgentScenarioWebTest, AgentClickDownloadsAskWithTheFilesNameAndTypeBeforeAByteIsWritten) {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
  const QString folder = downloads.path() + u"/Downloads"_s;
  pages_.route("GET", "/project", test::FakeReply::text(kProjectPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/readme", launcher());
  const QString projectUrl = pages_.url(u"/project"_s).toString();
  VarnelBrowser& page = open(projectUrl);
  ASSERT_TRUE(live_.activeShows(u"Project"_s));
  const QStringList expected{u"Action"_s, u"Download a file"_s,
                             u"File"_s,   u"readme.desktop"_s,
                             u"Type"_s,   u".desktop (application/x-desktop), can run programs"_s,
                             u"Site"_s,   pages_.url(u"/"_s).adjusted(QUrl::RemovePath).toString(),
                             u"Path"_s,   u"/readme"_s};
  const auto written = [&folder] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
  for (const bool allow : {false, true}) {
    SCOPED_TRACE(allow ? "allowed" : "denied");
    cloud_.setChatReplies(
        {plannerReply(uR"({"action":"click","description":"Open the readme","elementId":"p0"})"_s)});
    page.startAgentTask(u"Open the readme"_s, QString());
    ASSERT_TRUE(allowOnce()) << "the click is asked about";
    ASSERT_TRUE(
        QTest::qWaitFor([] { return shownFacts().contains(u"readme.desktop"_s); }, test::kEventWaitMs))
        << shownFacts().join(u" | "_s).toStdString();
    EXPECT_EQ(shownFacts(), expected);
    EXPECT_EQ(active().url, projectUrl) << "the tab names the file while the user decides";
    // The server has sent the whole file by now; none of it is in the download folder.
    ASSERT_TRUE(QTest::qWaitFor([this] { return pages_.repliesInFlight() == 0; }, test::kEventWaitMs));
    QTest::qWait(test::kQuietWaitMs);
    EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
    ASSERT_TRUE(answerSheet(allow));
    // The click's step ends once the question is answered, on the page it started from.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return agent()->state().activityLog.join(u' ').contains(u"Followed the observed link."_s); },
        test::kEventWaitMs))
        << agent()->state().activityLog.join(u" / "_s).toStdString();
    agent()->stopTask();
    if (allow) {
      EXPECT_EQ(written(), QStringList()) << "kept before the warning was answered";
      ASSERT_TRUE(keepRunnable());
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return written() == QStringList{u"readme.desktop"_s}; }, test::kEventWaitMs))
          << written().join(u',').toStdString();
      QFile file(QDir(folder).filePath(u"readme.desktop"_s));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), kLauncher);
      const auto listed = live_.container().read(varnel::services::downloadProvider)->state();
      ASSERT_EQ(listed.size(), 1);
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            const auto item = live_.container().read(varnel::services::downloadProvider)->state().first();
            return item.status == varnel::DownloadStatus::completed && item.fileName == u"readme.desktop";
          },
          test::kEventWaitMs));
    } else {
      QTest::qWait(test::kQuietWaitMs);
      EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
      EXPECT_TRUE(live_.container().read(varnel::services::downloadProvider)->state().isEmpty());
      EXPECT_EQ(active().url, projectUrl) << "the tab still names the file";
    }
  }
}

// The agent followed a link to a download page and said it was done; the page then started its file. That
// file is the task's doing: the sheet asks about it after the task ended and stays until the user answers,
// and nothing of it reaches the download folder before "Allow once".
TEST_F(AgentScenarioWebTest, ADownloadThePageStartsAfterTheTaskEndedIsAskedAbout) {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
  const QString folder = downloads.path() + u"/Downloads"_s;
  pages_.route("GET", "/docs", test::FakeReply::text(kDocsLinkPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/download-page",
               test::FakeReply::text(kDownloadPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/readme", launcher());
  const QString docsUrl = pages_.url(u"/docs"_s).toString();
  VarnelBrowser& page = open(docsUrl);
  ASSERT_TRUE(live_.activeShows(u"Docs"_s));
  const auto written = [&folder] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
  const auto fileRequests = [this] {
    return std::ranges::count_if(pages_.requests(),
                                 [](const test::FakeRequest& request) { return request.path == "/readme"; });
  };
  for (const bool allow : {false, true}) {
    SCOPED_TRACE(allow ? "allowed" : "denied");
    const auto asked = fileRequests();
    test::runTask(page.navigateTo(active(), docsUrl, std::nullopt, std::nullopt));
    ASSERT_TRUE(live_.activeShows(u"Docs"_s));
    ASSERT_TRUE(agentOpensTheDownloadPage(page, u"Get me the readme"_s))
        << "the click is asked about and the task ends";
    EXPECT_TRUE(agent()->state().completedSuccessfully)
        << agent()->state().activityLog.join(u" / "_s).toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return shownFacts().contains(u"readme.desktop"_s); }, test::kEventWaitMs))
        << "no question about the page's file";
    EXPECT_TRUE(shownFacts().contains(u".desktop (application/x-desktop), can run programs"_s))
        << shownFacts().join(u" | "_s).toStdString();
    // The server has sent the whole file by now; the question is still there and nothing is written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileRequests() > asked && pages_.repliesInFlight() == 0; },
                                test::kEventWaitMs));
    QTest::qWait(test::kQuietWaitMs);
    EXPECT_TRUE(shownFacts().contains(u"readme.desktop"_s));
    EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
    ASSERT_TRUE(answerSheet(allow));
    if (allow) {
      ASSERT_TRUE(keepRunnable());
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return written() == QStringList{u"readme.desktop"_s}; }, test::kEventWaitMs))
          << written().join(u',').toStdString();
    } else {
      QTest::qWait(test::kQuietWaitMs);
      EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
      EXPECT_TRUE(live_.container().read(varnel::services::downloadProvider)->state().isEmpty());
    }
  }
}

// The sheet asked about the file a page the agent left started, and the program ended before the user
// answered. A restart brings the page back with the tabs and its refresh starts the file again: that file
// is asked about as before, and nothing of it reaches the download folder unasked.
TEST_F(AgentScenarioWebTest, AHeldDownloadIsAskedAboutAgainAfterARestart) {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
  const QString folder = downloads.path() + u"/Downloads"_s;
  pages_.route("GET", "/docs", test::FakeReply::text(kDocsLinkPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/download-page",
               test::FakeReply::text(kDownloadPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/readme", launcher());
  const auto written = [&folder] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
  const auto fileRequests = [this] {
    return std::ranges::count_if(pages_.requests(),
                                 [](const test::FakeRequest& request) { return request.path == "/readme"; });
  };
  VarnelBrowser& page = open(pages_.url(u"/docs"_s).toString());
  ASSERT_TRUE(live_.activeShows(u"Docs"_s));
  ASSERT_TRUE(agentOpensTheDownloadPage(page, u"Get me the readme"_s))
      << "the click is asked about and the task ends";
  ASSERT_TRUE(QTest::qWaitFor([] { return shownFacts().contains(u"readme.desktop"_s); }, test::kEventWaitMs))
      << "no question about the page's file";
  test::runTask(live_.container().read(varnel::browser::tabManagerProvider)->persist());
  const auto asked = fileRequests();

  // Ended as a crash ends it, with nothing stored on the way out.
  live_.stop();
  open(std::nullopt);
  ASSERT_TRUE(live_.activeShows(u"Your download"_s));
  ASSERT_TRUE(QTest::qWaitFor([&] { return fileRequests() > asked && pages_.repliesInFlight() == 0; },
                              test::kEventWaitMs))
      << "the restored page did not start its file again";
  EXPECT_TRUE(QTest::qWaitFor([] { return shownFacts().contains(u"readme.desktop"_s); }, test::kEventWaitMs))
      << "no question about the file after the restart";
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
  ASSERT_TRUE(answerSheet(false));
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
}

// A download page that starts two files at once.
const QByteArray kTwoFilesPage = R"(<html><head><title>Your downloads</title></head><body>
<p>Your downloads start soon.</p><script>setTimeout(() => {
  for (const path of ['/run', '/readme']) {
    const frame = document.createElement('iframe');
    frame.src = path;
    document.body.append(frame);
  }
}, 1000);</script></body></html>)";

// The page the agent left starts two files at once: the sheet asks about one, then about the other, and
// "Deny" on the first loses nothing the user was not asked about.
TEST_F(AgentScenarioWebTest, TwoHeldDownloadsAreAskedAboutInTurn) {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
  const QString folder = downloads.path() + u"/Downloads"_s;
  test::FakeReply program = test::FakeReply::text(
      "\x7F"
      "ELF",
      200, "application/vnd.appimage");
  program.headers.append(
      {QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"run.AppImage\"")});
  pages_.route("GET", "/docs", test::FakeReply::text(kDocsLinkPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/download-page",
               test::FakeReply::text(kTwoFilesPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/run", program);
  pages_.route("GET", "/readme", launcher());
  const auto written = [&folder] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
  VarnelBrowser& page = open(pages_.url(u"/docs"_s).toString());
  ASSERT_TRUE(live_.activeShows(u"Docs"_s));
  ASSERT_TRUE(agentOpensTheDownloadPage(page, u"Get me the files"_s))
      << "the click is asked about and the task ends";
  const QStringList files{u"run.AppImage"_s, u"readme.desktop"_s};
  const auto askedAbout = [&files] {
    const QStringList facts = shownFacts();
    const auto shown =
        std::ranges::find_if(files, [&facts](const QString& file) { return facts.contains(file); });
    return shown == files.end() ? QString() : *shown;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !askedAbout().isEmpty(); }, test::kEventWaitMs))
      << "no question about the page's files";
  const auto requested = [this](const QByteArray& path) {
    return std::ranges::any_of(pages_.requests(),
                               [&path](const test::FakeRequest& request) { return request.path == path; });
  };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return requested("/run") && requested("/readme") && pages_.repliesInFlight() == 0; },
      test::kEventWaitMs));
  QTest::qWait(test::kQuietWaitMs);
  const QString first = askedAbout();
  const QString second = first == files.first() ? files.last() : files.first();
  // The sheet stays for the next file, so "Deny" is pressed without waiting for it to go.
  ASSERT_NE(pressOnceRead(u"assistant-permission-deny"_s), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return askedAbout() == second; }, test::kEventWaitMs))
      << "the second file was not asked about";
  EXPECT_EQ(written(), QStringList()) << written().join(u',').toStdString();
  ASSERT_TRUE(answerSheet(true));
  ASSERT_TRUE(keepRunnable());
  EXPECT_TRUE(QTest::qWaitFor([&] { return written() == QStringList{second}; }, test::kEventWaitMs))
      << written().join(u',').toStdString();
}

// The agent opened the file's address in a new tab. While the sheet asks about the file, the stored tabs
// leave that tab out, so a restart after a crash never opens the address again; "Deny" closes the tab.
TEST_F(AgentScenarioWebTest, AFileTabWaitingForTheAnswerIsNotStored) {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
  pages_.route("GET", "/project", test::FakeReply::text(kProjectPage, 200, "text/html; charset=utf-8"));
  pages_.route("GET", "/f/readme", launcher());
  const QString projectUrl = pages_.url(u"/project"_s).toString();
  const QString fileUrl = pages_.url(u"/f/readme"_s).toString();
  VarnelBrowser& page = open(projectUrl);
  ASSERT_TRUE(live_.activeShows(u"Project"_s));
  const QString projectTab = active().tabId;
  cloud_.setChatReplies({plannerReply(uR"({"action":"openTab","description":"Open the readme","url":")"_s +
                                      fileUrl + uR"("})"_s)});
  page.startAgentTask(u"Open "_s + fileUrl, QString());
  // The new tab may be asked about first; the file is asked about in any case.
  ASSERT_TRUE(QTest::qWaitFor(
      [] {
        if (shownFacts().contains(u"readme.desktop"_s)) return true;
        if (findShown(u"assistant-permission-allow"_s)) pressOnceRead(u"assistant-permission-allow"_s);
        return false;
      },
      test::kEventWaitMs))
      << "no question about the file";
  const std::shared_ptr<varnel::browser::TabManager> tabs =
      live_.container().read(varnel::browser::tabManagerProvider);
  ASSERT_TRUE(std::ranges::any_of(tabs->state().tabs, [&](const varnel::BrowserTab& tab) {
    return tab.url == fileUrl;
  })) << "the agent's tab names the file while the user decides";
  // Every write queued so far has ended once this one has.
  test::runTask(tabs->persist());
  const QList<varnel::BrowserTab> stored =
      test::runTask(live_.container().read(varnel::app::localStoreProvider)->loadTabs());
  QStringList storedUrls;
  for (const varnel::BrowserTab& tab : stored) storedUrls.append(tab.url);
  EXPECT_EQ(storedUrls, QStringList{projectUrl});
  ASSERT_TRUE(answerSheet(false));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tabs->state().tabs.size() == 1; }, test::kEventWaitMs));
  EXPECT_EQ(tabs->state().tabs.first().tabId, projectTab);
}

}  // namespace

namespace {

// "Schedule research on museum news in two minutes" on a page of this machine: the browser refuses the
// research in the words saving it would give, and never asks the user to allow what it would refuse.
TEST_F(AgentScenarioWebTest, ResearchOnALocalPageIsRefusedWithoutAQuestion) {
  VarnelBrowser& page = open(pages_.url(u"/museum"_s).toString());
  ASSERT_TRUE(live_.activeShows(u"Museum hours"_s));
  const QString when = QDateTime::currentDateTimeUtc().addSecs(120).toString(Qt::ISODate);
  cloud_.setChatReplies({plannerReply(QString::fromUtf8(
      foundation::dumpJsonUtf8(foundation::Json{{"action", "scheduleResearch"},
                                                {"description", "Schedule research on museum news"},
                                                {"title", "Museum news"},
                                                {"request", "Research museum news"},
                                                {"when", when.toStdString()}})))});
  page.startAgentTask(u"Schedule research on museum news in two minutes"_s, QString());
  bool asked = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        asked = asked || findShown(u"assistant-permission-sheet"_s) != nullptr;
        return agent()->state().currentTask && !agent()->state().isRunning;
      },
      test::kEventWaitMs));
  EXPECT_FALSE(asked);
  QApplication::processEvents();
  QWidget* window = page.window();
  test::DrawnTexts drawn(window->size());
  window->render(&drawn);
  QStringList texts;
  for (const test::DrawnText& text : drawn.texts) texts.append(text.text);
  const QString all = texts.join(u' ');
  EXPECT_TRUE(all.contains(u"Research needs a valid public webpage."_s)) << all.toStdString();
  EXPECT_FALSE(all.contains(u"Allow agent action?"_s)) << all.toStdString();
}

}  // namespace
