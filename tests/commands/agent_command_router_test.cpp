/*
 * Pins down how a typed line reaches the browser agent: recognize turns a direct command into one
 * action or nothing, taskControl reads pause, resume or stop, and shouldRouteToAgent chooses
 * between agent and chat. All three take the raw text, so the tables mix English, Hinglish and
 * Hindi and set near misses beside matches. Recognised actions are flattened to one line of text
 * by describe, with empty text for no action. The table rows check type and arguments, while a
 * separate test covers the id, status, description and confirmation of an action.
 */
#include "commands_test_support.h"

#include "varnel/agent/agent_command_router.h"

#include <QUuid>

using varnel::AgentAction;
using varnel::agent::AgentCommandRouter;

namespace {

// "type k=v k=v", arguments in name order; empty for nothing recognised.
QString describe(const std::optional<AgentAction>& action) {
  // An action without arguments still gives its bare type name, such as "savePdf", so empty text
  // can only mean that no action came back.
  if (!action) return {};
  QString text = varnel::agentActionTypeName(action->type);
  // "scroll down 5000 pixels" reads "scroll amount=5000 direction=down": amount comes first
  // because the names are sorted, whatever order the user typed. New rows have to follow that
  // order.
  for (auto it = action->arguments.cbegin(); it != action->arguments.cend(); ++it) {
    text += u' ' + it.key() + u'=' + it.value();
  }
  return text;
}

struct CommandCase {
  const char* text;
  const char* expected;
};

// The plain TEST below shares this suite's name without taking a row. Table tests run under the
// prefix, as "Rows/Recognize", so the two stay apart in filters and reports.
class Recognize : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Recognize, TurnsADirectCommandIntoOneAction) {
  const CommandCase& c = GetParam();
  // No page title or address is passed here, so the expected action can hold only what the command
  // itself says.
  EXPECT_EQ(describe(AgentCommandRouter::recognize(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected))
      << c.text;
}

// Commands are matched as whole phrases: "save as pdf karo" is one, but the extra word in "save
// this page as a pdf file" leaves nothing. A volume is the percentage divided by 100, written with
// at least one decimal: 7% gives 0.07, 100% gives 1.0, and 150% is refused. A seek keeps its
// digits as typed, so "0090" stays "0090"; 86400 seconds, one full day, passes and 90000 does not.
// Free text such as a search query or a language keeps its capitals but loses the spaces around
// it.
INSTANTIATE_TEST_SUITE_P(
    Rows, Recognize,
    ::testing::Values(
        // Saving as PDF, in the three languages.
        CommandCase{"Save this page as PDF.", "savePdf"},
        CommandCase{"please print the tab to a pdf", "savePdf"}, CommandCase{"pdf save kro", "savePdf"},
        CommandCase{"iss page ko pdf mein export kar do", "savePdf"},
        CommandCase{"save as pdf karo", "savePdf"}, CommandCase{"यह पेज पीडीएफ में सेव करो", "savePdf"},
        CommandCase{"इस पेज को pdf में सहेजदो", "savePdf"}, CommandCase{"पीडीएफ सेव करो", "savePdf"},
        CommandCase{"save this page as a pdf file", ""},
        // Screenshots.
        CommandCase{"Take a screenshot.", "screenshot"}, CommandCase{"screenshot le lo", "screenshot"},
        CommandCase{"capture this screen shot of the page", "screenshot"},
        CommandCase{"Screenshot!", "screenshot"}, CommandCase{"स्क्रीनशॉट ले लो", "screenshot"},
        CommandCase{"take two screenshots", ""},
        // Downloads: only web addresses, matched as typed.
        CommandCase{"download https://files.example/a.pdf", "download url=https://files.example/a.pdf"},
        CommandCase{"HTTPS://files.example/a.pdf Download Karo", "download url=HTTPS://files.example/a.pdf"},
        CommandCase{"please download  https://files.example/b.zip",
                    "download url=https://files.example/b.zip"},
        CommandCase{"download https://user:pw@files.example/a.pdf", ""},
        CommandCase{"show my downloads", "downloadStatus"}, CommandCase{"download status", "downloadStatus"},
        // Media, in the three languages.
        CommandCase{"gaana roko", "mediaControl operation=pause"},
        CommandCase{"गाना रोको", "mediaControl operation=pause"},
        CommandCase{"video ko mute kardo", "mediaControl operation=mute"},
        CommandCase{"song chala do", "mediaControl operation=play"},
        CommandCase{"वीडियो प्ले करो", "mediaControl operation=play"},
        CommandCase{"ऑडियो पॉज़ करो", "mediaControl operation=pause"},
        CommandCase{"awaaz band karo", "mediaControl operation=mute"},
        CommandCase{"आवाज चालू करो", "mediaControl operation=unmute"},
        CommandCase{"please pause the video", "mediaControl operation=pause"},
        CommandCase{"unmute", "mediaControl operation=unmute"},
        CommandCase{"skip to previous track", "mediaControl operation=previous"},
        CommandCase{"next song", "mediaControl operation=next"},
        CommandCase{"volume 50%", "mediaControl operation=volume value=0.5"},
        CommandCase{"set the volume to 100%", "mediaControl operation=volume value=1.0"},
        CommandCase{"volume 7%", "mediaControl operation=volume value=0.07"},
        CommandCase{"volume 0%", "mediaControl operation=volume value=0.0"}, CommandCase{"volume 150%", ""},
        CommandCase{"seek to 0090 seconds", "mediaControl operation=seek value=0090"},
        CommandCase{"skip to 86400", "mediaControl operation=seek value=86400"},
        CommandCase{"seek to 90000", ""},
        // Scrolling: the planner's argument rules have the last word.
        CommandCase{"scroll down", "scroll direction=down"},
        CommandCase{"scroll down 5000 pixels", "scroll amount=5000 direction=down"},
        CommandCase{"scroll down 0", ""}, CommandCase{"scroll down 99999", ""},
        CommandCase{"scroll to the bottom of this page", "scroll direction=bottom"},
        CommandCase{"go to top", "scroll direction=top"},
        // Reading, translating, tabs, history, cart, expenses, automations.
        CommandCase{"read the page out loud", "readAloud operation=start"},
        CommandCase{"pause reading", "readAloud operation=pause"},
        CommandCase{"Translate this page into  Brazilian Portuguese ",
                    "translatePage language=Brazilian Portuguese"},
        CommandCase{"organize my tabs by domain", "organizeTabs strategy=domain"},
        CommandCase{"remove duplicate tabs", "organizeTabs strategy=duplicates"},
        CommandCase{"organize downloads", "organizeDownloads category=all"},
        CommandCase{"Search my history for Kettle Reviews", "findHistory query=Kettle Reviews"},
        CommandCase{"check the cart", "readCart"},
        CommandCase{"find expenses from this page", "extractExpenses"},
        CommandCase{"inspect page", "assessPage"}, CommandCase{"go back", "back"},
        CommandCase{"list my scheduled tasks", "listAutomations"}, CommandCase{"run watches", "checkWatches"},
        CommandCase{"Run Workflow \"Morning news\"", "runWorkflow name=Morning news"},
        CommandCase{"restore form draft \"Visa\"", "restoreFormDraft name=Visa"},
        CommandCase{"run workflow \"Morning news\".", ""},
        // Scheduling comes first.
        CommandCase{"notify me when https://shop.example/k is back in stock",
                    "createWatch condition={\"kind\":\"restock\",\"intervalMinutes\":60} title=shop.example "
                    "url=https://shop.example/k"},
        CommandCase{"", ""}, CommandCase{"what is the weather", ""}));

// Checks the fields that describe leaves out. Searching history needs no confirmation and taking a
// screenshot does, while both start as proposed or with a new id, so nothing has run when
// recognize returns.
TEST(Recognize, ActionsAreFreshProposalsDescribedAsTypedAndConfirmedWhenTheyChangeSomething) {
  // Without the outer spaces the command is 322 characters long: 22 up to the query and 300 of
  // "x". The description should therefore be those 22 and the first 158 of the query, which shows
  // that trimming comes before the cut at 180.
  const QString longCommand =
      QStringLiteral("  Search my history for ") + QString(300, u'x') + QStringLiteral("  ");
  const auto history = AgentCommandRouter::recognize(longCommand);
  // An ASSERT ends the test here when nothing was recognised; an EXPECT would go on and read
  // through an empty optional.
  ASSERT_TRUE(history.has_value());
  EXPECT_EQ(history->description, longCommand.trimmed().left(180));
  EXPECT_EQ(history->status, varnel::AgentActionStatus::proposed);
  EXPECT_FALSE(history->needsConfirmation);
  // Text that is no UUID parses to a null one, whose version is not Random, so this line checks
  // the id's form as well as its version.
  EXPECT_EQ(QUuid::fromString(history->id).version(), QUuid::Random);

  const auto screenshot = AgentCommandRouter::recognize(QStringLiteral("Take a screenshot."));
  ASSERT_TRUE(screenshot.has_value());
  EXPECT_TRUE(screenshot->needsConfirmation);
  EXPECT_EQ(screenshot->description, QStringLiteral("Take a screenshot."));
  // The same text is recognised a second time, and must get another id: two requests in the same
  // words are two separate actions.
  EXPECT_NE(screenshot->id, AgentCommandRouter::recognize(QStringLiteral("Take a screenshot."))->id);

  // The text names no page, so the watch can only come from the title and address passed beside
  // it. Compare the restock row in the table, which passes neither and takes "shop.example" from
  // its own link as the title.
  const auto watch =
      AgentCommandRouter::recognize(QStringLiteral("alert me when the price drops below $20"),
                                    QStringLiteral("Kettle"), QStringLiteral("https://shop.example/k"));
  ASSERT_TRUE(watch.has_value());
  EXPECT_FALSE(watch->needsConfirmation);
  EXPECT_EQ(watch->arguments.value(QStringLiteral("title")), QStringLiteral("Kettle"));
}

// Capitals and closing punctuation do not matter, so "cancel my task?!" still means stop. Any
// other extra word does: "stop the task now" controls nothing, and a bare "resume" or "pause the
// song" does not name the task.
TEST(TaskControl, WholePhrasesOnly) {
  const std::pair<const char*, const char*> rows[] = {
      {"Pause the task.", "pause"},  {"task roko", "pause"},
      {"task pause karo!", "pause"}, {"continue previous task", "resume"},
      {"task resume", "resume"},     {"pichhla task continue karo", "resume"},
      {"stop the task", "stop"},     {"cancel my task?!", "stop"},
      {"task cancel karo", "stop"},  {"stop the task now", ""},
      {"pause the song", ""},        {"resume", ""},
  };
  for (const auto& [text, expected] : rows) {
    // value_or turns a missing result into empty text, so that "" in a row can stand for no
    // control word.
    EXPECT_EQ(AgentCommandRouter::taskControl(QString::fromUtf8(text)).value_or(QString()),
              QString::fromUtf8(expected))
        << text;
  }
}

// The rows come in pairs that differ by little. "what is a laptop" is a question for chat, but
// "best" in it makes it shopping work; "iphone 15" alone stays, and adding "camera" routes it. In
// Hindi, "कैसे काम" keeps a question in chat only as whole words, so the longer word "कामकाज" no
// longer does.
TEST(ShouldRouteToAgent, BrowserWorkGoesToTheAgentAndPlainQuestionsStayInChat) {
  const std::pair<const char*, bool> rows[] = {
      {"remind me to check this page tomorrow", true},
      {"don't remind me about this price", false},
      {"stop the task", true},
      {"scroll down", true},
      {"summarize this page", true},
      {"इस पेज का सारांश बताओ", true},
      {"compare these two tabs", true},
      {"compare https://a.example/x and https://b.example/y", true},
      {"best laptop under 50000", true},
      {"what is a laptop", false},
      {"what is the best laptop", true},
      {"kya hota hai smartphone", false},
      {"फोन कैसे काम करता है", false},
      {"फोन कैसे काम दिखाओ", false},
      {"फोन कैसे कामकाज दिखाओ", true},
      {"iphone 15 camera", true},
      {"iphone 15", false},
      {"galaxy s24 ultra price", true},
      {"samsung products under budget", true},
      {"can you save it as pdf later", true},
      {"गाना बदलो", true},
      {"write a poem about the sea", false},
      {"how do vaccines work", false},
  };
  for (const auto& [text, expected] : rows) {
    EXPECT_EQ(AgentCommandRouter::shouldRouteToAgent(QString::fromUtf8(text)), expected) << text;
  }
}

}  // namespace
