/*
 * Checks the rules behind the assistant panel without building a widget: header texts, tab
 * context, answer sources, task cards, restock reminders, markdown cutting and table widths. Most
 * tests pass plain values to one function and compare what it returns, with small helpers building
 * the tabs, messages and task progress. The markdown tests go further: they render the pieces and
 * the whole text through QTextDocument and compare the two readings, first on chosen cases, then
 * on generated paragraphs, then on text that grows as if streamed. Table layouts are checked last,
 * from column measures alone.
 */
#include "varnel/browser/widgets/assistant/answer_resources.h"
#include "varnel/browser/widgets/assistant/answer_table_rules.h"
#include "varnel/browser/widgets/assistant/markdown_pieces.h"
#include "varnel/browser/widgets/assistant/panel_header_rules.h"
#include "varnel/browser/widgets/assistant/restock_rules.h"
#include "varnel/browser/widgets/assistant/tab_context_rules.h"
#include "varnel/browser/widgets/assistant/task_card_view.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

namespace varnel::browser {
namespace {

// The allowance is five less what was used, held at zero: 3 used leaves 2, and 9 used shows 0
// rather than -4. A signed-in user gets no text at all, which differs from showing zero.
TEST(PanelHeaderRules, GuestAllowanceNeverGoesBelowZero) {
  EXPECT_EQ(guestAllowanceText(false, 0), QStringLiteral("5 free"));
  EXPECT_EQ(guestAllowanceText(false, 3), QStringLiteral("2 free"));
  EXPECT_EQ(guestAllowanceText(false, 5), QStringLiteral("0 free"));
  EXPECT_EQ(guestAllowanceText(false, 9), QStringLiteral("0 free"));
  EXPECT_FALSE(guestAllowanceText(true, 3));
}

TEST(PanelHeaderRules, MenuItemsFollowAccountAndBusyState) {
  // The checks below address items by position, so the full order is pinned first. With that
  // order, index 2 is the agent switch and index 4 the voice commands; adding or moving an item
  // means changing these indexes as well.
  const auto guest =
      panelMenuItems({.signedIn = false, .agentMode = true, .busy = true, .voiceCommands = true});
  QStringList values;
  for (const auto& item : guest) values << item.value;
  EXPECT_EQ(values, (QStringList{"new", "context", "agent", "voice", "voiceCommands", "account", "privacy"}));
  EXPECT_FALSE(guest[2].enabled) << "no agent switch while an answer streams";
  EXPECT_TRUE(guest[2].checked);
  EXPECT_EQ(guest[4].text, QStringLiteral("Turn off voice commands"));

  // Fields left out keep their defaults, so this user counts as signed in and idle. The account
  // entry drops out, taking seven items to six, while the indexes before it stay as they were.
  const auto member = panelMenuItems({.spokenAnswers = true});
  EXPECT_EQ(member.size(), 6) << "no sign-in item for a signed-in user";
  EXPECT_TRUE(member[2].enabled);
  EXPECT_EQ(member[3].text, QStringLiteral("Turn off spoken answers"));
  // A running agent locks the switch just as a streaming answer does, though it is a separate
  // flag.
  EXPECT_FALSE(panelMenuItems({.agentRunning = true})[2].enabled);
}

BrowserTab tab(const QString& id, const QString& url = {}) {
  BrowserTab t;
  t.tabId = id;
  t.url = url;
  return t;
}

TEST(TabContextRules, TextsForNoneOneAndThreeTabs) {
  TabManagerState none;
  EXPECT_EQ(tabContextSummary(none).status, QStringLiteral("No tabs selected"));
  EXPECT_FALSE(tabContextSummary(none).allSelected);

  TabManagerState one;
  one.tabs = {tab("a")};
  EXPECT_EQ(tabContextSummary(one).status, QStringLiteral("No tabs selected"));
  EXPECT_EQ(tabContextSummary(one).footer, QStringLiteral("Active tab will be used as AI context"));
  // One tab out of one counts as all of them, so the text is the one for a full selection and the
  // action turns into clearing it, instead of reading 1 of 1.
  one.contextSelectedTabIds = {"a"};
  EXPECT_EQ(tabContextSummary(one).status, QStringLiteral("All tabs selected"));
  EXPECT_EQ(tabContextSummary(one).action, QStringLiteral("Clear all"));

  TabManagerState three;
  three.tabs = {tab("a"), tab("b"), tab("c")};
  // The id "closed" belongs to no open tab. It must not be counted, or the status would read 2 of
  // 3; only "b" matches, which also gives the footer its singular form.
  three.contextSelectedTabIds = {"b", "closed"};
  const auto summary = tabContextSummary(three);
  EXPECT_EQ(summary.status, QStringLiteral("1 of 3 tabs selected"));
  EXPECT_EQ(summary.action, QStringLiteral("Select all"));
  EXPECT_EQ(summary.footer, QStringLiteral("1 tab will be used as AI context"));
  three.contextSelectedTabIds = {"a", "b", "c"};
  EXPECT_EQ(tabContextSummary(three).footer, QStringLiteral("3 tabs will be used as AI context"));
}

TEST(TabContextRules, Subtitles) {
  // A tab without an address reads as a new one. Otherwise host and path are shown, with the
  // query, the fragment and a lone closing slash taken off; about:blank has no host and is shown
  // as it stands.
  EXPECT_EQ(tabContextSubtitle(""), QStringLiteral("New Tab"));
  EXPECT_EQ(tabContextSubtitle("https://www.example.com/"), QStringLiteral("example.com"));
  // Only a leading "www." goes: taken out further on, it would name another site.
  EXPECT_EQ(tabContextSubtitle("https://shop.www.example.com/a/b?q=1#x"),
            QStringLiteral("shop.www.example.com/a/b"));
  EXPECT_EQ(tabContextSubtitle("https://paypal.www.com/login"), QStringLiteral("paypal.www.com/login"));
  EXPECT_EQ(tabContextSubtitle("about:blank"), QStringLiteral("about:blank"));
}

AIMessage answer(const QString& content, std::optional<QList<AISource>> sources = std::nullopt) {
  AIMessage m;
  m.content = content;
  m.sources = std::move(sources);
  return m;
}

TEST(AnswerResources, MergesOwnSourcesTextSourcesAndLinks) {
  const QList<AISource> own{{"Own A", "https://a.example/1", "a.example"}};
  const auto message = answer(
      "See [the guide](https://a.example/1) and [more](https://www.b.example/x).\n\n"
      "Sources:\n- [Dup](https://a.example/1)\n- [C page](https://www.c.example/2)\n"
      "- [Pay](https://paypal.www.com/login)\n",
      own);
  const AnswerResources r = answerResources(message);
  ASSERT_EQ(r.sources.size(), 3);
  EXPECT_EQ(r.sources[0].title, QStringLiteral("Own A")) << "the message's own source keeps its place";
  EXPECT_EQ(r.sources[1].url, QStringLiteral("https://www.c.example/2"));
  EXPECT_EQ(r.sources[1].domain, QStringLiteral("c.example"));
  EXPECT_EQ(r.sources[2].domain, QStringLiteral("paypal.www.com"));
  // Links are kept apart from sources, in the order of the text. The first is written as "the
  // guide" but shares its address with Own A, so it takes that title; those in the closing list
  // are not counted here.
  ASSERT_EQ(r.links.size(), 2);
  EXPECT_EQ(r.links[0].title, QStringLiteral("Own A")) << "a link that is a source shows the source";
  EXPECT_EQ(r.links[1].domain, QStringLiteral("b.example"));
  EXPECT_FALSE(r.body.contains("Sources"));

  // The first suggestion depends on the message's own sources. The second message has a source in
  // its text alone, so it gets the suggestion for an answer without any.
  EXPECT_EQ(answerFollowUps(message).first(), QStringLiteral("Go deeper"));
  EXPECT_EQ(answerFollowUps(answer("Sources:\n- [C](https://c.example/)")).first(),
            QStringLiteral("Summarize more"))
      << "text sources do not count";
}

TEST(AnswerResources, SheetHeightIsClampedToTheWindow) {
  // The fixed parts come to 82, and each row at text scale 1 adds 78, so two rows need 238. Twenty
  // rows would need 1642 and meet the limit: 600 in a window 1000 high and 360 in one 500 high.
  // The limit is therefore not a plain 60 percent, which would give 300 for the smaller window.
  EXPECT_DOUBLE_EQ(resourceSheetHeight(0, 1.0, 1000), 22 + 48 + 12);
  EXPECT_DOUBLE_EQ(resourceSheetHeight(2, 1.0, 1000), 22 + 48 + 12 + 2 * (28 + 36 + 11 + 3));
  EXPECT_DOUBLE_EQ(resourceSheetHeight(20, 1.0, 1000), 600);
  EXPECT_DOUBLE_EQ(resourceSheetHeight(20, 1.0, 500), 360);
  EXPECT_GT(resourceSheetHeight(2, 1.5, 1000), resourceSheetHeight(2, 1.0, 1000));
}

TEST(AnswerResources, OnlyPlainWebAddressesOpen) {
  // A link opens only with an http or https scheme, a host and no user part. A user name without a
  // password is refused as well, since text before the @ can make an address look like another
  // site's.
  const struct {
    const char* url;
    bool opens;
  } cases[] = {{"https://example.com/a", true},
               {"http://example.com", true},
               {"ftp://example.com/file", false},
               {"https://user:pw@example.com/", false},
               {"https://user@example.com/", false},
               {"javascript:alert(1)", false},
               {"file:///etc/passwd", false},
               {"not a url", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(answerUrlTarget(c.url).has_value(), c.opens) << c.url;
}

TEST(AnswerResources, SourceLetters) {
  EXPECT_EQ(sourceLetter(""), QStringLiteral("·"));
  EXPECT_EQ(sourceLetter("example.com"), QStringLiteral("E"));
  // The letter e and its combining accent are two code units but one visible character. Taking the
  // first unit alone would lose the accent, so the whole character is cut out and then put in
  // upper case.
  EXPECT_EQ(sourceLetter(QStringLiteral("e\u0301cole.fr")), QStringLiteral("E\u0301"));
  EXPECT_EQ(sourceDisplayDomain({"t", "https://www.x.example/p", ""}), QStringLiteral("x.example"));
  EXPECT_EQ(sourceDisplayDomain({"t", "%%", ""}), QString());
}

AiTaskProgress progress(AiTaskStatus status) {
  AiTaskProgress p;
  p.taskId = "t";
  p.status = status;
  return p;
}

TEST(TaskCardView, FromProgressValues) {
  // The third argument of taskCardView is the user's own choice to open or close the details;
  // nullopt leaves it to the status. The same plan is then shown while planning and folded away
  // once the task runs, which is why running is a copy with nothing but its status changed.
  auto planning = progress(AiTaskStatus::planning);
  planning.plan = {{"Open", AiTaskStepStatus::completed},
                   {"Find", AiTaskStepStatus::completed},
                   {"Add", AiTaskStepStatus::active},
                   {"Pay", AiTaskStepStatus::pending}};
  EXPECT_TRUE(taskCardView(planning, true, std::nullopt).detailsShown);
  auto running = planning;
  running.status = AiTaskStatus::running;
  const auto hidden = taskCardView(running, true, std::nullopt);
  EXPECT_FALSE(hidden.detailsShown);
  // Completed steps alone count: two are done, the third is active and the fourth pending, so the
  // line says 2 of 4 and not 3.
  EXPECT_EQ(hidden.progressLine, QStringLiteral("2 of 4 steps complete"));
  EXPECT_EQ(hidden.buttons, (QList<TaskCardButton>{TaskCardButton::pause, TaskCardButton::stop}));
  // The second argument says whether this card may still control the task. When it is false the
  // buttons go, even though the status is still running.
  EXPECT_TRUE(taskCardView(running, false, std::nullopt).buttons.isEmpty())
      << "an older card has no controls";

  auto oneUpdate = progress(AiTaskStatus::running);
  oneUpdate.updates = {"Only"};
  // A single update leaves nothing earlier to unfold, so there is no details button, and the one
  // line is clipped while the details are closed.
  const auto single = taskCardView(oneUpdate, true, std::nullopt);
  EXPECT_FALSE(single.detailsButton);
  EXPECT_TRUE(single.lastUpdateClipped);

  auto five = progress(AiTaskStatus::running);
  five.updates = {"1", "2", "3", "4", "5"};
  // With the details opened by the user, the newest update stands alone and unclipped, and the
  // four before it follow in their original order, without repeating the fifth.
  const auto open = taskCardView(five, true, true);
  EXPECT_EQ(open.lastUpdate, QStringLiteral("5"));
  EXPECT_FALSE(open.lastUpdateClipped);
  EXPECT_EQ(open.earlierUpdates, (QStringList{"1", "2", "3", "4"}));

  auto research = progress(AiTaskStatus::failed);
  // Research puts its own prefix before the usual status title, so the failure text itself stays
  // the same for both kinds of task.
  research.researchOnly = true;
  EXPECT_EQ(taskCardView(research, false, std::nullopt).title,
            QStringLiteral("Scheduled research · Task could not finish"));

  auto question = progress(AiTaskStatus::waitingForUser);
  // No secret field is listed and no reply is held, so stopping is the only button; the answer
  // itself is written in the normal input below the card.
  question.pendingInput = AiTaskInput{AiTaskInputKind::clarification, "Which colour?"};
  const auto asking = taskCardView(question, true, std::nullopt);
  EXPECT_EQ(asking.inputHint, QStringLiteral("Reply below to continue this task."));
  EXPECT_EQ(asking.buttons, QList<TaskCardButton>{TaskCardButton::stop});
  // Once the page the question was asked on is gone, the card says so and no longer offers to type the held
  // reply into the page; a held message shows on the same card.
  const auto ended = taskCardView(question, true, std::nullopt, QStringLiteral("Hunter3-SECRET-88"),
                                  std::nullopt, QStringLiteral("The page is gone."));
  EXPECT_TRUE(ended.inputHint->startsWith(QStringLiteral("The page is gone. “Hunter3-SECRET-88”")));
  EXPECT_FALSE(ended.inputHint->contains(QStringLiteral("type it into the page")));
  EXPECT_EQ(ended.buttons, (QList<TaskCardButton>{TaskCardButton::sendAsTyped, TaskCardButton::editReply,
                                                  TaskCardButton::stop}));
  // A held message belongs to no task, so it gets the same three choices as a held reply on a card
  // but no stop button. When the page is gone, typing into it drops out here too.
  EXPECT_EQ(heldMessageView(QStringLiteral("It is 482913")).buttons,
            (QList<TaskCardButton>{TaskCardButton::typeIntoPage, TaskCardButton::sendAsTyped,
                                   TaskCardButton::editReply}));
  EXPECT_EQ(heldMessageView(QStringLiteral("It is 482913"), std::nullopt, QStringLiteral("The page is gone."))
                .buttons,
            (QList<TaskCardButton>{TaskCardButton::sendAsTyped, TaskCardButton::editReply}));
  // The question the task waits on shows once: not again as the latest update.
  question.updates = {"Reviewing the available evidence…", "Which colour?"};
  // The last update repeats the pending question word for word. It is left out, so the one before
  // it becomes the latest, and with two updates in all nothing remains for the earlier ones.
  const auto askingOnce = taskCardView(question, true, true);
  EXPECT_EQ(askingOnce.question, QStringLiteral("Which colour?"));
  EXPECT_EQ(askingOnce.lastUpdate, QStringLiteral("Reviewing the available evidence…"));
  EXPECT_TRUE(askingOnce.earlierUpdates.isEmpty());
  // Only the kind of input changes here. A login is done on the page, not in a reply, so the card
  // offers to continue afterwards.
  question.pendingInput->kind = AiTaskInputKind::login;
  EXPECT_EQ(taskCardView(question, true, std::nullopt).buttons,
            (QList<TaskCardButton>{TaskCardButton::continueAfterLogin, TaskCardButton::stop}));

  EXPECT_EQ(taskCardView(progress(AiTaskStatus::paused), true, std::nullopt).buttons,
            (QList<TaskCardButton>{TaskCardButton::resume, TaskCardButton::stop}));
  // A stopped task has ended too, but it must not carry the mark of a completed one.
  const auto stopped = taskCardView(progress(AiTaskStatus::cancelled), false, std::nullopt);
  EXPECT_EQ(stopped.title, QStringLiteral("Task stopped"));
  EXPECT_FALSE(stopped.completedMark);
  EXPECT_TRUE(taskCardView(progress(AiTaskStatus::completed), false, std::nullopt).completedMark);
}

// "Type into the page instead" is offered where the page has a field of its own for a secret, whatever the
// question names, and never for another site's frame alone: the user clicks the field on the page, the
// browser picks none.
TEST(TaskCardView, TypeIntoThePageIsOfferedWhereThePageHasAFieldOfItsOwn) {
  using varnel::AiSecretField;
  const AiSecretField password{AiSecretField::kPassword};
  const AiSecretField code{AiSecretField::kCode};
  const AiSecretField otherSite{AiSecretField::kOtherSite};
  // Rows one, three and four share the same question, so their different results can come only
  // from the fields. Another site's frame does not spoil the offer when the page also has a code
  // field, but alone it brings none. The second question is in Swedish, to show that no English
  // wording is needed.
  const struct {
    const char* question;
    QList<AiSecretField> fields;
    bool offered;
  } rows[] = {
      {"What goes in the box?", {password}, true},
      {"Vad ska st\u00E5 i rutan?", {password, code}, true},
      {"What goes in the box?", {otherSite, code}, true},
      {"What goes in the box?", {otherSite}, false},
      {"Which colour?", {}, false},
  };
  for (const auto& row : rows) {
    auto waiting = progress(AiTaskStatus::waitingForUser);
    // The fields are the last member of the input, so the one before them is passed as nullopt to
    // reach it.
    waiting.pendingInput =
        AiTaskInput{AiTaskInputKind::clarification, row.question, std::nullopt, row.fields};
    const TaskCardView view = taskCardView(waiting, true, std::nullopt);
    EXPECT_EQ(view.buttons.contains(TaskCardButton::typeIntoPage), row.offered) << row.question;
  }
}

// What of a reply the card offers to type into the field the user clicks, shown and editable before
// anything is typed: a reply of one run whole, the run shaped like a code or a password out of a sentence,
// else the reply as typed;
// meanwhile the card offers nothing else for the reply.
TEST(TaskCardView, TheTextToTypeIsShownFirst) {
  // Digits are gathered across spaces and number words, so "48 29 13" becomes 482913 and "saat
  // teen saat", seven three seven, becomes 737. A reply that reads as a password keeps its inner
  // spaces and closing signs and loses only the spaces around it. Taking signs off the end as
  // punctuation would break a password such as "Sommer2024!".
  const struct {
    const char* name;
    QString reply;
    QString shown;
  } rows[] = {
      {"a code in a sentence", "It is 482913 I think", "482913"},
      {"a code in pairs", "48 29 13", "482913"},
      {"a code spelled out in Hinglish", "saat teen saat", "737"},
      {"a code in kana", QStringLiteral("\u306A\u306A\u3055\u3093\u306A\u306A"), "737"},
      {"a code of letters and digits", "Da stand Q7XK2", "Q7XK2"},
      {"a password with a sign", "Sommerwind-77", "Sommerwind-77"},
      {"a password of letters and spaces", " Hunter 3 SECRET 88 ", "Hunter 3 SECRET 88"},
      {"a password of letters", "Sommerwind", "Sommerwind"},
      {"a password ending in a sign", "Sommer2024!", "Sommer2024!"},
      {"a password ending in signs", " Kw9x!q4Lm.; ", "Kw9x!q4Lm.;"},
  };
  for (const auto& row : rows) {
    // Puts the row's name into the message of each failure in this round, including those from the
    // checks on the view.
    SCOPED_TRACE(row.name);
    auto waiting = progress(AiTaskStatus::waitingForUser);
    waiting.pendingInput = AiTaskInput{AiTaskInputKind::clarification, "What goes in the box?"};
    // The proposal is worked out first and checked by itself, then handed to the card, which must
    // show it unchanged. The held reply stays nullopt: the card is past that choice and now waits
    // for a click on the page.
    const TaskCardFill fill{proposedFill(row.reply)};
    EXPECT_EQ(fill.text, row.shown);
    const TaskCardView view = taskCardView(waiting, true, std::nullopt, std::nullopt, fill);
    ASSERT_TRUE(view.fill.has_value());
    EXPECT_EQ(view.fill->text, row.shown);
    EXPECT_EQ(view.fill->target, QStringLiteral("Typed into the field you click next on the page:"));
    EXPECT_EQ(
        view.inputHint,
        QStringLiteral("Check it and change it if it needs to, then click the field on the page where it "
                       "goes: it is typed there key by key, on this device, and does not go to the cloud "
                       "AI."));
    EXPECT_EQ(view.buttons, QList<TaskCardButton>{TaskCardButton::stop})
        << "the card offers nothing else meanwhile";
  }
}

// A reply that waits on the card says what was typed, and offers to type it into the page, to send it as
// typed and to edit it.
TEST(TaskCardView, AHeldReplyOffersTheUsersChoices) {
  using varnel::AiSecretField;
  auto waiting = progress(AiTaskStatus::waitingForUser);
  waiting.pendingInput = AiTaskInput{AiTaskInputKind::clarification, "Which ZIP code?"};
  // The fourth argument is the reply kept back. It brings the button for typing into the page
  // although this question lists no secret field, unlike an unanswered question, which needs such
  // a field. The hint repeats the reply, so the user can see what has not been sent.
  const TaskCardView plain = taskCardView(waiting, true, std::nullopt, QStringLiteral("94103"));
  EXPECT_EQ(
      plain.inputHint,
      QStringLiteral("\u201C94103\u201D could be a password or a code, so it has not been sent. Send it "
                     "to the cloud AI as typed, type it into the page instead, or edit it."));
  EXPECT_EQ(plain.buttons, (QList<TaskCardButton>{TaskCardButton::typeIntoPage, TaskCardButton::sendAsTyped,
                                                  TaskCardButton::editReply, TaskCardButton::stop}));
  // A field in another site's frame adds a closing sentence to the hint, telling the user to type
  // there personally, because the browser does not type into that frame for them.
  waiting.pendingInput->secretFields = {AiSecretField{AiSecretField::kOtherSite}};
  EXPECT_TRUE(
      taskCardView(waiting, true, std::nullopt, QStringLiteral("94103"))
          .inputHint->endsWith(QStringLiteral("If it belongs in the form from another site on this page, "
                                              "type it there yourself.")));
  EXPECT_TRUE(taskCardView(waiting, false, std::nullopt, QStringLiteral("94103")).buttons.isEmpty())
      << "an older card offers nothing";
}

TEST(TaskCardView, PhaseLabelsAndDots) {
  EXPECT_EQ(phaseLabel(AiPhase::readingSources), QStringLiteral("Reading relevant sources"));
  EXPECT_EQ(phaseSymbol(AiPhase::readingSources), PhaseSymbol::book);
  EXPECT_EQ(phaseLabel(AiPhase::answering), QStringLiteral("Writing answer"));
  // A finished phase has no label, while its symbol falls back to the spinner, so a caller has to
  // look at the label to know whether there is anything to show.
  EXPECT_FALSE(phaseLabel(AiPhase::done));
  EXPECT_EQ(phaseSymbol(AiPhase::done), PhaseSymbol::spinner);

  // At 0 the three dots already stand at different opacities, so they do not pulse in step. The
  // first goes from 0.3 at the start to full opacity at 0.5 / 3, about a sixth of the way. The
  // narrow tolerance allows for floating-point rounding only, so a change to the curve or to the
  // shift between dots fails here.
  const auto start = pulsingDotOpacities(0);
  EXPECT_NEAR(start[0], 0.3, 1e-9);
  EXPECT_NEAR(start[1], 0.762, 1e-9);
  EXPECT_NEAR(start[2], 0.776, 1e-9);
  const auto middle = pulsingDotOpacities(0.5 / 3);
  EXPECT_NEAR(middle[0], 1.0, 1e-9);
}

TEST(RestockRules, OfferAndPages) {
  // Case does not matter. "Out of stock" may be written with spaces or hyphens, but not as one
  // word, while "sold out" counts with a space and not with a hyphen. A matching text is still not
  // enough in a private conversation or while the message's task is running.
  EXPECT_TRUE(offersRestockReminder(answer("The model is Out-of-Stock right now."), false));
  EXPECT_TRUE(offersRestockReminder(answer("SOLD OUT everywhere"), false));
  EXPECT_FALSE(offersRestockReminder(answer("It is sold-out."), false));
  EXPECT_FALSE(offersRestockReminder(answer("outofstock"), false));
  EXPECT_FALSE(offersRestockReminder(answer("out of stock"), true)) << "private conversation";
  auto running = answer("out of stock");
  running.taskProgress = progress(AiTaskStatus::running);
  EXPECT_FALSE(offersRestockReminder(running, false));

  // Four of these five must not give an entry of their own. One address ends in a space, one is
  // ftp and one runs past 2100 characters, so they are dropped. First and Later share an address,
  // which may appear once, and the later title is the one that stays.
  const QList<agent::RestockPageChoice> choices{{"First", "https://shop.example/p"},
                                                {"Spaced", "https://shop.example/q "},
                                                {"Ftp", "ftp://shop.example/p"},
                                                {"Long", "https://shop.example/" + QString(2100, 'a')},
                                                {"Later", "https://shop.example/p"}};
  const auto pages = restockSheetPages(choices);
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(pages[0].title, QStringLiteral("Later"));
}

TEST(RestockRules, Validation) {
  EXPECT_EQ(restockProductError("   "), QStringLiteral("Enter the product and variant you want."));
  // The limit applies to the trimmed name: 161 characters are too many, while 160 with two spaces
  // on either side pass although the text is 164 long. For the same reason a name of nothing but
  // spaces counts as missing.
  EXPECT_EQ(restockProductError(QString(161, 'x')),
            QStringLiteral("Shorten the product name to 160 characters."));
  EXPECT_FALSE(restockProductError("  " + QString(160, 'x') + "  "));
  // Spaces around a typed link are forgiven, but a missing scheme is not filled in.
  EXPECT_FALSE(restockUrlError(" https://shop.example/p "));
  EXPECT_EQ(restockUrlError("shop.example/p"), QStringLiteral("Enter a valid http or https product link."));
}

TEST(MarkdownPieces, CutOnlyBeforeBlocksNothingEarlierCanTakeIn) {
  // The size passed below is 10, and a block shorter than that is not cut off: "One." with its
  // blank line is 6 characters and stays with what follows, while "First paragraph." with its
  // blank line is 18 and is cut. A table is the exception and cuts off "Hours:" at 8. The longest
  // piece comes to 40 here, which is eight times "word " with its space; inline spans and fences
  // may run past it.
  const struct {
    const char* name;
    const char* markdown;
    QStringList pieces;
  } cases[] = {
      {"short text stays whole", "One.\n\nTwo.\n", {"One.\n\nTwo.\n"}},
      {"a heading after a blank line",
       "First paragraph.\n\n# Next\nText\n",
       {"First paragraph.\n\n", "# Next\nText\n"}},
      {"a fence holds blank lines and margin lines",
       "Code below:\n```\nint a;\n\nint b;\n```\n\nAfter it.\n",
       {"Code below:\n```\nint a;\n\nint b;\n```\n\n", "After it.\n"}},
      {"a loose list stays one list",
       "A list here:\n\n1. first item\n\n2. second\n\nDone now.\n",
       {"A list here:\n\n1. first item\n\n2. second\n\n", "Done now.\n"}},
      {"an indented block stays with the list",
       "- an item here\n\n  more of it\n\nAfter.\n",
       {"- an item here\n\n  more of it\n\n", "After.\n"}},
      {"a line still arriving takes no cut", "First paragraph.\n\n# Nex", {"First paragraph.\n\n# Nex"}},
      {"a reference definition keeps the text whole",
       "See [docs][1] here.\n\nMore text.\n\n[1]: https://a.example\n",
       {"See [docs][1] here.\n\nMore text.\n\n[1]: https://a.example\n"}},
      {"an open fence runs to the end", "Start here.\n~~~\n\nText\n", {"Start here.\n~~~\n\nText\n"}},
      {"a table is a piece of its own, however short",
       "Hours:\n\n| Day | Open |\n|---|---|\n| Mon | 10:00 to 14:00 |\n\nOk.\n",
       {"Hours:\n\n", "| Day | Open |\n|---|---|\n| Mon | 10:00 to 14:00 |\n\n", "Ok.\n"}},
      {"a table right after text takes the text with it",
       "Hours:\n| a |\n|---|\n\nOk.\n",
       {"Hours:\n| a |\n|---|\n\n", "Ok.\n"}},
      {"a pipe inside a fence is code", "Code:\n\n```\n| a |\n```\n", {"Code:\n\n```\n| a |\n```\n"}},
      {"a line that runs on is cut after the last space that fits",
       "word word word word word word word word word word word word ",
       {"word word word word word word word word ", "word word word word "}},
      {"a line without a space is cut where it reaches the longest piece",
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
       {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "xxxxxxxxxx"}},
      {"a long fence stays whole",
       "```\nyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\n```\n",
       {"```\nyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\n```\n"}},
      {"a link that runs on in a list item stays whole",
       "- Open [the map](https://a.example/ppppppppppppppppppppppppppppppppppppppppppppppppp) now.\n",
       {"- Open [the map](https://a.example/ppppppppppppppppppppppppppppppppppppppppppppppppp) now.\n"}},
      {"bold text that runs on in a heading stays whole",
       "# A **bold ppppppppppppppppppppppppppppppppppppppppppppppppp** one\n",
       {"# A **bold ppppppppppppppppppppppppppppppppppppppppppppppppp** one\n"}},
      {"a word that runs on in a heading is cut before a letter, not before a quote marker",
       "# pppppppppppppppppppppppppppppppppppppppp>x more\n",
       {"# pppppppppppppppppppppppppppppppppppppppp>", "x more\n"}},
  };
  for (const auto& c : cases) {
    // The text goes through UTF-8 once, so that sizes and cuts are counted in QString units, as
    // markdownPieces counts them.
    const QString markdown = QString::fromUtf8(c.markdown);
    // Comparing the whole list pins the line ends as well: blank lines stay at the end of the
    // piece before the cut, and none are lost.
    EXPECT_EQ(markdownPieces(markdown, 10), c.pieces) << c.name;
  }
}

// What a reader sees of the pieces, laid out one after the other as the answer view lays them out: each
// character with its look (bold, italic, struck, code, link, image) and the kind of block it stands in.
// Spaces and line ends are left out: a cut inside a paragraph reads as a wrap.
QString seen(const QStringList& pieces) {
  QString out;
  for (const QString& piece : pieces) {
    // Each piece gets a document of its own, so nothing carries over from one to the next. This is
    // what makes a bad cut visible: a bold span split in two would leave plain asterisks in both
    // readings, and a link would lose its target.
    QTextDocument document;
    document.setMarkdown(piece, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                QTextDocument::MarkdownNoHTML));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      const QTextBlockFormat format = block.blockFormat();
      // Describes the block by heading level, list style, quote depth and whether its lines are
      // kept unbroken, with zero where the block is in no list. It is added to each character, so
      // a piece that wrongly starts as a heading changes the reading even if its letters are the
      // same.
      const QString kind = QStringLiteral("h%1l%2q%3c%4")
                               .arg(format.headingLevel())
                               .arg(block.textList() ? block.textList()->format().style() : 0)
                               .arg(format.intProperty(QTextFormat::BlockQuoteLevel))
                               .arg(format.nonBreakableLines());
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat look = it.fragment().charFormat();
        // The address and the image name are part of the look, so two links with the same text but
        // different targets do not pass as equal.
        const QString key = QStringLiteral("{%1%2%3%4%5%6%7}")
                                .arg(kind)
                                .arg(look.fontWeight() >= QFont::Bold ? "b" : "")
                                .arg(look.fontItalic() ? "i" : "")
                                .arg(look.fontStrikeOut() ? "s" : "")
                                .arg(look.fontFixedPitch() ? "c" : "")
                                .arg(look.anchorHref())
                                .arg(look.isImageFormat() ? look.toImageFormat().name() : QString());
        for (const QChar c : it.fragment().text()) {
          // The look is written behind each character rather than once for a fragment, because a
          // cut may split one fragment into two, and that must not count as a difference.
          if (!c.isSpace()) out += c + key;
        }
      }
    }
  }
  return out;
}

// Where two readings part, with some of what comes before.
std::string firstDifference(const QString& a, const QString& b) {
  qsizetype at = 0;
  while (at < a.size() && at < b.size() && a.at(at) == b.at(at)) ++at;
  // Starts up to 120 characters before the point where the readings part, held at zero near the
  // beginning. The 240 characters taken from there thus show about as much after the difference as
  // before it.
  const qsizetype from = std::max<qsizetype>(0, at - 120);
  return ("whole:  ..." + a.mid(from, 240) + "\npieces: ..." + b.mid(from, 240)).toStdString();
}

// A paragraph that runs on is cut inside, but never where the cut would show: not inside bold text, a
// link or code, and never so that a piece starts as a list, heading or quote.
TEST(MarkdownPieces, ALongParagraphIsCutOnlyWhereTheCutShowsNothing) {
  // Longer than the longest piece, with no point where a line may wrap.
  const QString runsOn = QString(60, u'p');
  // Each case is longer than the 40 characters that the longest piece has at size 10, so it cannot
  // stay whole. Most put a marker or a span just where a plain cut would fall, which forces the
  // cut to move to an earlier or a later place.
  const struct {
    const char* name;
    QString markdown;
  } cases[] = {
      {"bold text across the longest piece",
       "One two three four five **bold words six seven** eight nine ten."},
      {"a link across it",
       "Read all of this first: [the guide to it](https://a.example/guide) and then more."},
      {"code across it", "Then run the command `make all install` and look at what it prints then."},
      {"strikethrough and italics", "We had it ~~wrong all along~~ and _never saw it_ until now, the fools."},
      // Each of these four is 40 characters up to the marker: where a cut after the last space within the
      // longest piece would fall.
      {"a list marker after the cut",
       "There are three steps; do them in turn: 1. mix it well 2. bake it for an hour."},
      {"a bullet after the cut",
       "Bring these things with you to the fair - a hat - a cake - and a good mood too."},
      {"a heading marker after the cut",
       "Tag this post with the words you like:  # news # today # and more of them too."},
      {"a quote marker after the cut",
       "The shell prints its prompt, which is a > sign, and waits there for your input."},
      {"an address written out", "Visit https://www.example.com/a_b_c_d_e or www.example.org/x*y*z today."},
      {"emphasis that never closes", "Compute 2*x plus the rest of it, and then 3*y plus more words to it."},
      {"a line break inside", "The first line of it runs here\nand the second line carries it on\nand on."},
      // A span that runs on past the longest piece stays whole, however long it is.
      {"a link whose address runs on",
       "Then open the map: [the planting map](https://a.example/" + runsOn + ") and plant it."},
      {"an address written out that runs on",
       "Then open the map: https://a.example/" + runsOn + " and plant it."},
      {"an address in angle brackets that runs on",
       "Then open the map: <https://a.example/" + runsOn + "> and plant it."},
      {"an image whose address runs on",
       "Then look at this: ![chart](data:image/png;base64," + runsOn + ") and plant it."},
      {"code that runs on", "Then run this one: `" + runsOn + "` and plant it."},
      {"bold text around a word that runs on", "Then look at this: **a " + runsOn + " b** and plant it."},
      // A plain word is cut where it reaches the longest piece, as the view wraps such a word anyway.
      {"a plain word that runs on", "Then look at this: " + runsOn + " and plant it."},
      // Where that length is reached, the next piece would start as a quote, the piece before as a heading.
      {"a word that runs on into a quote marker",
       "Then look at this: " + QString(40, u'p') + ">x and plant it."},
      {"a line of dashes that runs on", "Then look at this:\n" + QString(40, u'-') + "pp and plant it."},
  };
  for (const auto& c : cases) {
    const QString& markdown = c.markdown;
    const QStringList pieces = markdownPieces(markdown, 10);
    // Guards the checks below: text that came back in one piece would equal itself and prove
    // nothing about cuts.
    EXPECT_GT(pieces.size(), 1) << c.name;
    // No character may be added or lost. This is checked apart from the rendered reading, which
    // leaves out spaces and would miss a dropped one.
    EXPECT_EQ(pieces.join(QString()), markdown) << c.name;
    EXPECT_EQ(seen(pieces), seen({markdown})) << c.name << "\n"
                                              << firstDifference(seen({markdown}), seen(pieces));
  }
}

// Paragraphs made of words, line ends and every kind of inline markup, complete and broken, in many
// orders: the pieces read as the whole does.
TEST(MarkdownPieces, PiecesOfParagraphsWithEveryKindOfMarkupReadAsTheWhole) {
  // The last word has no Latin letters, so cuts also fall next to characters that each take one
  // QString unit but several bytes in UTF-8.
  const QStringList words = {"word", "words", "more", "x", "字字"};
  // These start a list, heading, quote, table or new line when they open a line, but are plain
  // text in the middle of one. A cut just before such a token would turn it into a block.
  const QStringList blockMarkers = {"1.", "2)", "-", "+", "#", ">", "|", "=", "\n", "  \n"};
  const QStringList markers = {"**", "*", "_", "__", "~",       "~~",  "`", "``",
                               "[",  "]", "(", ")",  "![image", "\\*", "\\"};
  const QStringList runsInWords = {"x*", "*x", "x**", "**x", "x*y", "_x", "x_", "***x"};
  // Some of these are only the closing half of a link or the start of an angle bracket. They form
  // a link if a fitting token happens to come before or after them, and otherwise stay plain text
  // that must read the same in pieces.
  const QStringList links = {
      "](https://a.example/p)",  "](https://a.example/(p))", "](a b)",        "<c",
      "<https://b.example/*x*>", "https://c.example/a_b_c",  "a_b@d.example", "www.e.example"};
  const QStringList spans = {"**bold words**",    "*some italics*", "_more italics_",
                             "`a code span`",     "~~struck out~~", "[a link text](https://a.example/q)",
                             "***both at once***"};
  // Spans longer than the longest piece, which stay whole however long they run.
  const QString runsOn = QString(45, u'p');
  const QStringList longSpans = {"[a link](https://a.example/" + runsOn + ")",
                                 "https://b.example/" + runsOn,
                                 "<https://c.example/" + runsOn + ">",
                                 "![chart](data:image/png;base64," + runsOn + ")",
                                 "`" + runsOn + "`",
                                 "**" + runsOn + "**"};
  const QStringList tokens = words + blockMarkers + markers + runsInWords + links + spans + longSpans;
  // The fixed seed gives the same paragraphs on each run, so a failure can be repeated and
  // followed up.
  QRandomGenerator random(72);
  for (int paragraph = 0; paragraph < 2000; ++paragraph) {
    QString markdown = QStringLiteral("Start");
    // Holds the length of the unbroken run at the end of the text, starting with the five letters
    // of "Start". A token with spaces inside is counted in full, so the figure may be too high but
    // not too low.
    qsizetype word = markdown.size();
    // Gives 20 to 59 tokens, enough for most paragraphs to run well past the longest piece.
    const int length = 20 + static_cast<int>(random.bounded(40));
    for (int token = 0; token < length; ++token) {
      QString next = tokens.at(random.bounded(tokens.size()));
      // One paragraph: no blank line.
      if (next.contains(u'\n') && markdown.mid(markdown.lastIndexOf(u'\n') + 1).trimmed().isEmpty())
        next = QStringLiteral("word");
      // No word joined to be as long as the longest piece: a cut inside one may start a block.
      const bool joined = random.bounded(3) == 0 && word + next.size() < 40;
      // About one token in three is joined to the text before it, which makes markers stand inside
      // words; the others follow a space. Joining stops before the run reaches 40, the longest
      // piece at size 10.
      markdown += joined ? next : u' ' + next;
      word = joined ? word + next.size() : next.size();
    }
    // The reader turns the block before a list item without text of its own into that item, wherever
    // the item stands, so such text reads otherwise whole than in any pieces.
    static const QRegularExpression emptyListItem(
        QStringLiteral("(^|\\n)[ \\t>]*(([-*+]|[0-9]+[.)])[ \\t>]*)+(\\n|$)"));
    // The paragraph is skipped after all its random numbers are drawn, so leaving it out does not
    // change the ones that follow.
    if (markdown.contains(emptyListItem)) continue;
    const QStringList pieces = markdownPieces(markdown, 10);
    // An assertion rather than an expectation, so the test ends at the first paragraph that fails
    // instead of printing up to 2000 long texts.
    ASSERT_EQ(pieces.join(QString()), markdown);
    const QString whole = seen({markdown});
    const QString parts = seen(pieces);
    // The scissors sign marks the cuts in the message; it is in none of the tokens, so it cannot
    // be mistaken for text.
    ASSERT_EQ(parts, whole) << "pieces: " << pieces.join(QStringLiteral("\u2702")).toStdString() << "\n"
                            << firstDifference(whole, parts);
  }
}

// What streams on never moves a cut made earlier: every piece but the last of a shorter text is a piece of
// the longer one, and the pieces together are the text.
TEST(MarkdownPieces, StreamedTextKeepsItsEarlierPieces) {
  // Builds thirty sections that mix the block kinds. Every fifth adds a paragraph of thirty
  // sentences, 990 characters on one line, every fourth a fence with a blank line inside followed
  // by a table, and every tenth spans of over 500 characters. The long paragraph ends in a single
  // line end, so the next block follows it without a blank line.
  QString answer;
  for (int i = 0; i < 30; ++i) {
    answer += QStringLiteral("### Part %1\n\nSome **words** about it.\n\n- a\n- b\n\n").arg(i);
    if (i % 5 == 0) answer += QStringLiteral("A paragraph that runs on and on. ").repeated(30) + u'\n';
    if (i % 4 == 0) answer += QStringLiteral("```\ncode\n\nmore\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n");
    // Spans longer than the longest piece.
    if (i % 10 == 0) {
      const QString runsOn = QString(500, u'p');
      answer += "Open [the map](https://a.example/" + runsOn + ") or https://b.example/" + runsOn +
                " and then `" + runsOn + "` too.\n\n";
    }
  }
  const QStringList whole = markdownPieces(answer, 120);
  // Without enough pieces the loop below would have few cuts to compare, so the test stops here if
  // the text was hardly cut.
  ASSERT_GT(whole.size(), 10);
  EXPECT_EQ(whole.join(QString()), answer);
  // Plays the text arriving in steps of seven characters. The steps do not line up with the
  // markup, so many of these texts end inside a marker, a link, a fence or a table row. A cut made
  // too early there would show as a piece that differs from the full text's.
  for (qsizetype length = 1; length <= answer.size(); length += 7) {
    // The size must be the same as for the whole text, since the places of the cuts depend on it.
    const QStringList streamed = markdownPieces(answer.left(length), 120);
    ASSERT_EQ(streamed.join(QString()), answer.left(length));
    // The last piece is left out because it is still growing and may yet be cut or extended. The
    // others are final, which lets a view keep what it has already laid out for them.
    for (qsizetype at = 0; at + 1 < streamed.size(); ++at)
      ASSERT_EQ(streamed.at(at), whole.at(at)) << "length " << length << ", piece " << at;
  }
}

// A table takes its cells' width on one line while the answer has it, wraps its cells between words to fit
// it when their words allow, and scrolls only when its words alone need more.
TEST(AnswerTableRules, ATableFitsAsItIsOrWrapsOrScrollsOnlyForItsWords) {
  using Kind = AnswerTableLayout::Kind;
  struct Case {
    const char* name;
    // A column is given by two measures: the width of its content on one line, then that of its
    // longest word.
    QList<AnswerTableColumn> columns;
    qreal available;
    Kind kind;
    // The unit depends on the kind. Shared widths are percentages of the room between the borders,
    // scrolled widths are lengths, and a table that fits as it is has none.
    QList<qreal> widths;
  };
  // The 10 passed below is the room the borders take. In the second case 100 + 180 + 10 is just
  // the 290 available. In the third, 60 and 50 for the words leave 90 of 200, which the second
  // column takes: 60 and 140, or 30 and 70 percent. In the fourth, 60 of 240 is 25 percent, and
  // the long word gets the other 180. Three words of 90 need 270, more than 240, so that table
  // scrolls.
  const QList<Case> cases = {
      {"short values on one line", {{60, 40}, {100, 50}}, 300, Kind::content, {}},
      {"just fits, the borders counted", {{100, 40}, {180, 50}}, 290, Kind::content, {}},
      // 200 of room: each column keeps its longest word, and the 90 left go to the one that lacks them.
      {"a long cell wraps, the short column keeps its line",
       {{60, 60}, {300, 50}},
       210,
       Kind::shared,
       {30, 70}},
      {"a long word breaks past the kept length", {{60, 60}, {400, 400}}, 250, Kind::shared, {25, 75}},
      {"words alone too wide", {{100, 90}, {100, 90}, {100, 90}}, 250, Kind::scrolled, {90, 90, 90}},
      {"an address counts at the kept length only",
       {{500, 500}, {500, 500}},
       300,
       Kind::scrolled,
       {kLongestKeptWord, kLongestKeptWord}},
      {"no columns", {}, 100, Kind::content, {}},
  };
  for (const Case& c : cases) {
    const AnswerTableLayout layout = answerTableLayout(c.columns, c.available, 10);
    EXPECT_EQ(layout.kind, c.kind) << c.name;
    // Asserted, because the loop below reads the layout by the indexes of the expected list and
    // would run past the end of a shorter one.
    ASSERT_EQ(layout.widths.size(), c.widths.size()) << c.name;
    for (qsizetype at = 0; at < c.widths.size(); ++at)
      EXPECT_NEAR(layout.widths.at(at), c.widths.at(at), 0.01) << c.name;
  }
}

}  // namespace
}  // namespace varnel::browser
