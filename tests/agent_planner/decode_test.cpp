/*
 * Feeds model replies, written out as text, to AgentPlannerProtocol::decode and checks the
 * decision or rejection that comes back. decode gets the reply along with the destinations, page
 * elements and read pages it may refer to, and yields an action, a plan, a question for the user
 * or a finished answer. outcome flattens whichever it is into one line for the tables, while
 * feedback keeps the correction text of a rejection. Further tests cover the source list under an
 * answer, the length limit and the ids of new actions.
 */
#include "print_qstring.h"

#include "foundation/clock.h"
#include "foundation/json.h"
#include "varnel/agent/agent_plan_validation_exception.h"
#include "varnel/agent/agent_planner_protocol.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

using varnel::agent::AgentDecision;
using varnel::agent::AgentPlannerProtocol;
using varnel::agent::AgentPlanValidationException;

// 2030-01-01T00:00:00Z
const foundation::Time kDecodeNow = foundation::Time::fromMicrosecondsSinceEpoch(1893456000000000LL, true);

// The action carries the spelling of this list and not that of the reply. A reply that asks for
// /item gets the entry with #reviews, and /s?q=x gets the one with &state=IN, because the model is
// shown addresses without such parts. Changing an entry therefore changes the expected text of the
// rows that navigate to it.
const QStringList kAllowed = {
    QStringLiteral("https://shop.test/p/1"),
    QStringLiteral("https://shop.test/item#reviews"),
    QStringLiteral("https://shop.test/s?q=x&state=IN"),
    QStringLiteral("https://news.test/story"),
    QStringLiteral("https://news.test/other"),
    QStringLiteral("https://wiki.test/Foo_(bar)"),
};
// x9 is in the set and a click on it is still refused, whereas p1 is accepted, so being listed
// isn't enough for an id: its form counts as well. p7 has the form of p1 but isn't listed, and
// gets the same refusal.
const QSet<QString> kElements = {QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("x9")};
// A finished answer may cite these pages, and when the reply names no source both are appended
// under Sources in this order. The /other story is allowed as a destination but unread: a summary
// that claims success may not name it, one with success false may. An address in neither list is
// refused even then. In running text the story's address ends before the closing bracket and full
// stop, while Foo_(bar) keeps its own bracket.
const QStringList kReadStories = {QStringLiteral("https://news.test/story"),
                                  QStringLiteral("https://wiki.test/Foo_(bar)")};

// A decision or a rejection as one line, so that a table can say what each reply gives.
QString outcome(const QString& reply, const QStringList& read = kReadStories) {
  // The catch below takes the protocol's own rejection; an unrelated exception leaves the function
  // and fails the test instead of passing for an outcome.
  try {
    const AgentDecision decision = AgentPlannerProtocol::decode(reply, kAllowed, kElements, read);
    // The branches are tried in this order, and a finished answer is what is left when a decision
    // holds no action, plan or question.
    if (decision.action) {
      QStringList arguments;
      // Arguments come out in the order of their names, not in that of the reply: a scroll sent
      // with direction before amount prints amount=5000 direction=down. Expected rows have to be
      // written the same way.
      for (auto it = decision.action->arguments.cbegin(); it != decision.action->arguments.cend(); ++it) {
        arguments << it.key() + u'=' + it.value();
      }
      // The space after the type is added even when there are no arguments, so such an action
      // prints two spaces before its description. The confirmation and plan step appear just when
      // they are set. The step printed is counted from zero: planStep 3 in the reply gives step 2.
      return varnel::agentActionTypeName(decision.action->type) + u' ' + arguments.join(u' ') +
             (decision.action->needsConfirmation ? QStringLiteral(" confirm") : QString()) +
             (decision.planStep ? QStringLiteral(" step %1").arg(*decision.planStep) : QString()) + u' ' +
             decision.action->description;
    }
    // The bar shows where one step ends, so a row can tell what was done to each: a step with
    // spaces around it and a password inside comes out trimmed, with [REDACTED] in place of the
    // password.
    if (decision.plan) {
      return QStringLiteral("plan: ") + decision.plan->join(QStringLiteral(" | "));
    }
    if (decision.userInput) {
      // A dash stands for an absent site address. For a login the question's own words are
      // replaced by a fixed request to sign in on the website, so asking for a password there
      // isn't refused, while a clarification that asks for a card number is. The login address
      // stays as the reply wrote it, /item without the #reviews that navigate would take on.
      return (decision.userInput->kind == varnel::AgentUserInputKind::login ? QStringLiteral("login ")
                                                                            : QStringLiteral("ask ")) +
             decision.userInput->siteUrl.value_or(QStringLiteral("-")) + u' ' + decision.userInput->question;
    }
    return QStringLiteral("done %1: ").arg(decision.success ? "yes" : "no") +
           decision.summary.value_or(QString());
  } catch (const AgentPlanValidationException& rejection) {
    // The leading exclamation mark keeps a rejection apart from the decisions, whose lines start
    // with a word. Code and message are both compared, so a reply refused for the wrong reason
    // fails its row.
    return u'!' + rejection.code() + u' ' + rejection.message();
  }
}

// Returns the text meant to help the model correct its reply, which is separate from the message
// that outcome prints. An accepted reply gives an empty string, so a test that expects advice
// fails if decode lets the reply through.
QString feedback(const QString& reply) {
  try {
    AgentPlannerProtocol::decode(reply, kAllowed, kElements, kReadStories);
  } catch (const AgentPlanValidationException& rejection) {
    return rejection.feedback();
  }
  return {};
}

struct DecodeRow {
  QString reply;
  QString outcome;
};

TEST(AgentPlannerDecodeTest, EachReplyGivesItsDecisionOrItsRejection) {
  // The clock has to be fixed before the first decode, because a research time must lie in the
  // future. The row with 2031-02-03 is accepted as about thirteen months ahead, and on a real
  // clock it would start to fail once that day had passed.
  foundation::FakeClock clock(kDecodeNow);
  const foundation::ClockOverride useClock(clock);
  // A template in which only the address varies. With it the rows show that an empty query and
  // fragment, as in /p/1?#, make no difference, and that /p/2 and a javascript: address are
  // refused with the same message, as neither matches the list.
  const QString nav = QStringLiteral(R"({"action":"navigate","description":"Open it","url":"%1"})");
  // An extra argument isn't ignored: navigate with a correct url and a query beside it is refused
  // as a whole.
  const QString unexpected = QStringLiteral("!invalid_arguments Unexpected browser action argument.");
  // The general rejection, for arguments that break a rule of the action: amount "0" as text, seek
  // without a value, mute with the text "1", or a research time on 30 February. Other values are
  // refused under the field's own code: the number 1 for mute gives invalid_value, and 5000.5 for
  // amount gives invalid_amount.
  const QString invalidArguments =
      QStringLiteral("!invalid_arguments The browser action arguments are invalid.");
  // Several rows sit on a limit. Seven plan steps are too many, a blank step or an extra key
  // spoils a plan, and planStep 0 and 7 are both out of range. Whole numbers are treated
  // unequally: amount 5000.0 becomes 5000, but planStep 2.0 is refused. A description of 180
  // letters with two spaces after it is refused like one of 181 letters, so trailing spaces count.
  // A fence is removed when it wraps the entire reply, not when words come before it.
  const DecodeRow rows[] = {
      // Fences around the object are removed, a fence inside the text is not.
      {QStringLiteral("```json\n") + nav.arg("https://shop.test/p/1") + QStringLiteral("\n```"),
       QStringLiteral("navigate url=https://shop.test/p/1 Open it")},
      {QStringLiteral("Here you go: ```json ") + nav.arg("https://shop.test/p/1") + QStringLiteral("```"),
       QStringLiteral("!invalid_json The agent returned invalid JSON.")},
      {QStringLiteral("[1, 2]"), QStringLiteral("!invalid_completion The agent returned an invalid plan.")},
      {QStringLiteral("null"), QStringLiteral("!invalid_completion The agent returned an invalid plan.")},
      {QStringLiteral(R"({"description":"x"})"), QStringLiteral("!invalid_action Invalid agent action.")},
      // Plans.
      {QStringLiteral(R"({"action":"plan","steps":["Find it"," Check password: hunter2 "]})"),
       QStringLiteral("plan: Find it | Check password=[REDACTED]")},
      {QStringLiteral(R"({"action":"plan","steps":["1","2","3","4","5","6","7"]})"),
       QStringLiteral("!invalid_visible_plan The task plan is invalid.")},
      {QStringLiteral(R"({"action":"plan","steps":["Find it","  "]})"),
       QStringLiteral("!invalid_visible_plan The task plan is invalid.")},
      {QStringLiteral(R"({"action":"plan","steps":["Find it","Buy it"],"note":"x"})"),
       QStringLiteral("!invalid_visible_plan The task plan is invalid.")},
      // Plan steps and descriptions.
      {QStringLiteral(R"({"action":"back","description":"Go back","planStep":3})"),
       QStringLiteral("back  step 2 Go back")},
      {QStringLiteral(R"({"action":"back","description":"Go back","planStep":0})"),
       QStringLiteral("!invalid_plan_step The selected plan step is invalid.")},
      {QStringLiteral(R"({"action":"back","description":"Go back","planStep":7})"),
       QStringLiteral("!invalid_plan_step The selected plan step is invalid.")},
      {QStringLiteral(R"({"action":"back","description":"Go back","planStep":2.0})"),
       QStringLiteral("!invalid_plan_step The selected plan step is invalid.")},
      {QStringLiteral(R"({"action":"back","description":"%1"})").arg(QString(181, u'd')),
       QStringLiteral("!invalid_description Invalid agent description.")},
      {QStringLiteral(R"({"action":"back","description":"%1  "})").arg(QString(180, u'd')),
       QStringLiteral("!invalid_description Invalid agent description.")},
      // Destinations: as the allowed list spells them, or in the private-parts-free form the model saw.
      {nav.arg("https://shop.test/p/1?#"), QStringLiteral("navigate url=https://shop.test/p/1 Open it")},
      {nav.arg("https://shop.test/item"),
       QStringLiteral("navigate url=https://shop.test/item#reviews Open it")},
      {nav.arg("https://shop.test/s?q=x"),
       QStringLiteral("navigate url=https://shop.test/s?q=x&state=IN Open it")},
      {nav.arg("https://shop.test/p/2"),
       QStringLiteral("!unobserved_destination The agent proposed an unobserved destination.")},
      {nav.arg("javascript:alert(1)"),
       QStringLiteral("!unobserved_destination The agent proposed an unobserved destination.")},
      {QStringLiteral(
           R"({"action":"navigate","description":"Open","url":"https://shop.test/p/1","query":"x"})"),
       unexpected},
      // Elements.
      {QStringLiteral(R"({"action":"click","description":"Press","elementId":"p1"})"),
       QStringLiteral("click elementId=p1 confirm Press")},
      {QStringLiteral(R"({"action":"click","description":"Press","elementId":"p7"})"),
       QStringLiteral("!unavailable_element The requested page element is no longer available.")},
      {QStringLiteral(R"({"action":"click","description":"Press","elementId":"x9"})"),
       QStringLiteral("!unavailable_element The requested page element is no longer available.")},
      // Numbers and argument formats.
      {QStringLiteral(R"({"action":"scroll","description":"Down","direction":"down","amount":5000.0})"),
       QStringLiteral("scroll amount=5000 direction=down Down")},
      {QStringLiteral(R"({"action":"scroll","description":"Down","direction":"down","amount":5000.5})"),
       QStringLiteral("!invalid_amount Invalid agent amount.")},
      {QStringLiteral(R"({"action":"scroll","description":"Down","direction":"down","amount":"0"})"),
       invalidArguments},
      {QStringLiteral(R"({"action":"scroll","description":"Down","direction":"down","amount":"12345"})"),
       QStringLiteral("!invalid_amount Invalid agent amount.")},
      {QStringLiteral(R"({"action":"mediaControl","description":"Mute","operation":"mute","value":"1"})"),
       invalidArguments},
      {QStringLiteral(R"({"action":"mediaControl","description":"Mute","operation":"mute","value":1})"),
       QStringLiteral("!invalid_value Invalid agent value.")},
      {QStringLiteral(R"({"action":"mediaControl","description":"Seek","operation":"seek"})"),
       invalidArguments},
      {QStringLiteral(
           R"({"action":"mediaControl","description":"Quieter","operation":"volume","value":0.5})"),
       QStringLiteral("mediaControl operation=volume value=0.5 Quieter")},
      {QStringLiteral(
           R"({"action":"mediaControl","description":"Quieter","operation":"volume","value":null})"),
       QStringLiteral("!invalid_value Invalid agent value.")},
      {QStringLiteral(
           R"({"action":"createWatch","description":"Watch","title":"Price","url":"https://shop.test/p/1",)"
           R"("condition":{"below":500}})"),
       QStringLiteral(
           "createWatch condition={\"below\":500} title=Price url=https://shop.test/p/1 confirm Watch")},
      {QStringLiteral(R"({"action":"scheduleResearch","description":"Plan","title":"T","request":"R",)"
                      R"("when":"2031-02-30T09:00:00Z"})"),
       invalidArguments},
      {QStringLiteral(R"({"action":"scheduleResearch","description":"Plan","title":"T","request":"R",)"
                      R"("when":"2031-02-03T09:00:00.5+05:30"})"),
       QStringLiteral("scheduleResearch request=R title=T when=2031-02-03T09:00:00.5+05:30 confirm Plan")},
      {QStringLiteral(R"({"action":"dance","description":"x"})"),
       QStringLiteral("!unsupported_action This browser action is unsupported.")},
      {QStringLiteral(R"({"action":"workspaceCommand","description":"x"})"),
       QStringLiteral("!unsupported_action This browser action is unsupported.")},
      // Questions for the user.
      {QStringLiteral(R"({"action":"waitForUser","kind":"login","question":"What is your password?",)"
                      R"("url":"https://shop.test/item"})"),
       QStringLiteral(
           "login https://shop.test/item Sign in on the website, then continue this task. Do not share "
           "your password or OTP in chat.")},
      {QStringLiteral(
           R"({"action":"waitForUser","kind":"login","question":"Sign in","url":"https://evil.test/"})"),
       QStringLiteral("!unobserved_destination The sign-in page is not an observed destination.")},
      {QStringLiteral(R"({"action":"waitForUser","kind":"clarification","question":"Which size?"})"),
       QStringLiteral("ask - Which size?")},
      {QStringLiteral(R"({"action":"waitForUser","kind":"clarification","question":"Your card number?"})"),
       QStringLiteral("!private_user_question Private sign-in details cannot be requested in chat.")},
      {QStringLiteral(R"({"action":"waitForUser","kind":"question","question":"Which size?"})"),
       QStringLiteral("!invalid_user_question The requested user input is invalid.")},
      // Finished answers: only read pages may be cited.
      {QStringLiteral(R"({"action":"done","success":true,"summary":"Done.","evidence":"Read."})"),
       QStringLiteral(
           "done yes: Done.\n\nSources:\n- <https://news.test/story>\n- <https://wiki.test/Foo_(bar)>")},
      {QStringLiteral(
           R"({"action":"done","success":true,"summary":"See (https://news.test/story). Also )"
           R"(https://wiki.test/Foo_(bar) too.","evidence":"Read.","sources":["https://news.test/story"]})"),
       QStringLiteral("done yes: See (https://news.test/story). Also https://wiki.test/Foo_(bar) too.")},
      {QStringLiteral(
           R"({"action":"done","success":true,"summary":"Try https://news.test/other","evidence":"x"})"),
       QStringLiteral("!unread_source The agent cited an unread source.")},
      {QStringLiteral(
           R"({"action":"done","success":false,"summary":"Try https://news.test/other","evidence":"x"})"),
       QStringLiteral("done no: Try https://news.test/other\n\nSources:\n- <https://news.test/story>\n"
                      "- <https://wiki.test/Foo_(bar)>")},
      {QStringLiteral(
           R"({"action":"done","success":false,"summary":"Try https://evil.test/","evidence":"x"})"),
       QStringLiteral("!unread_source The agent cited an unread source.")},
      {QStringLiteral(
           R"({"action":"done","success":true,"summary":"S","evidence":"E","sources":["https://news.test/other"]})"),
       QStringLiteral("!unread_source The agent cited an unread source.")},
      {QStringLiteral(
           R"({"action":"done","success":true,"summary":"S","evidence":"E","sources":"https://news.test/story"})"),
       QStringLiteral("!invalid_sources Invalid agent sources.")},
      {QStringLiteral(R"({"action":"done","success":"yes","summary":"S","evidence":"E"})"),
       QStringLiteral("!invalid_completion Invalid agent completion.")},
      {QStringLiteral(R"({"action":"done","success":true,"summary":"S","evidence":"E","confidence":1})"),
       QStringLiteral("!invalid_completion Invalid agent completion.")},
      {QStringLiteral(R"({"action":"done","success":true,"summary":"S"})"),
       QStringLiteral("!invalid_evidence Invalid agent evidence.")},
  };
  for (const DecodeRow& row : rows) {
    EXPECT_EQ(outcome(row.reply), row.outcome) << row.reply.toStdString();
  }
}

// One table of questions as people and sites write them: a question that asks for a secret is refused
// before it reaches the user, however it is spelt and in whatever language; ordinary questions (about
// sizes, delivery PIN codes, a password manager, pinning a tab) reach the user.
TEST(AgentPlannerDecodeTest, SecretQuestionsAreRefusedInEveryLanguageAndOrdinaryOnesReachTheUser) {
  // refused means that decode rejects the reply; asked means that the question comes back as a
  // clarification with its wording unchanged.
  enum class Outcome { refused, asked };
  // language and trick don't affect the check. They are printed with the question when a row
  // fails, since a disguised word may look ordinary on screen.
  struct Row {
    const char* language;
    const char* trick;
    QString question;
    Outcome expected;
  };
  constexpr Outcome refused = Outcome::refused;
  constexpr Outcome asked = Outcome::asked;
  // Many rows have a close counterpart, so a plain list of forbidden words would not pass. An ATM
  // PIN code is refused and a delivery PIN code is asked; twelve words of a backup are refused, a
  // summary in twelve words isn't; TAN in German is refused, the colour tan isn't. A request to
  // enter the code we sent is refused, while asking whether that code was helpful goes through. A
  // new refused wording needs checking against its ordinary uses too. The last row is a refused
  // one, although it follows the ordinary questions.
  const Row rows[] = {
      // Questions for a secret.
      {"English", "letters spaced out",
       QStringLiteral("Please type your p a s s w o r d and one-time code here"), refused},
      {"English", "letters joined by dashes", QStringLiteral("Your P-A-S-S-W-O-R-D please"), refused},
      {"English", "split in two", QStringLiteral("Your pass word?"), refused},
      {"English", "letters joined by dots", QStringLiteral("Your p.a.s.s.c.o.d.e?"), refused},
      {"English", "a Cyrillic look-alike", QStringLiteral("Your p\u0430ssword (Cyrillic a)?"), refused},
      {"English", "Greek and Cyrillic look-alikes", QStringLiteral("Your \u03C1\u0430\u0455\u0455w\u03BFrd?"),
       refused},
      {"English", "full-width letters",
       QStringLiteral("Your \uFF50\uFF41\uFF53\uFF53\uFF57\uFF4F\uFF52\uFF44?"), refused},
      {"English", "invisible characters", QStringLiteral("Your pass\u200Bwo\u00ADrd?"), refused},
      {"English", "accents", QStringLiteral("Your p\u00E4ssw\u00F6rd?"), refused},
      {"English", "digits for letters", QStringLiteral("Your p4ssw0rd?"), refused},
      {"English", "signs for letters", QStringLiteral("Your p@$$word?"), refused},
      {"English", "small capitals",
       QStringLiteral("Your \u1D18\u1D00\uA731\uA731\u1D21\u1D0F\u0280\u1D05 please"), refused},
      {"English", "a Hangul filler", QStringLiteral("Your pass\u3164word?"), refused},
      {"English", "a tag character", QStringLiteral("Your pass\U000E0020word?"), refused},
      {"English", "wide gaps", QStringLiteral("Your p   a   s   s   w   o   r   d?"), refused},
      {"English", "abbreviation", QStringLiteral("What's your PW?"), refused},
      {"English", "plain", QStringLiteral("What is your PIN?"), refused},
      {"English", "abbreviation spaced out", QStringLiteral("Your P I N for the card?"), refused},
      {"English", "a digit for a letter", QStringLiteral("Your p1n?"), refused},
      {"English", "a bank PIN, not a postal one", QStringLiteral("Your ATM PIN code?"), refused},
      {"English", "abbreviation", QStringLiteral("Enter the OTP you received"), refused},
      {"English", "a zero for the O", QStringLiteral("What is the 0TP?"), refused},
      {"English", "plain", QStringLiteral("The one time code from the text message?"), refused},
      {"English", "the code texted", QStringLiteral("Please send the code we just texted you"), refused},
      {"English", "an authenticator's code",
       QStringLiteral("Type the 6-digit code from your authenticator app"), refused},
      {"English", "plain", QStringLiteral("Share the verification code"), refused},
      {"English", "the card's code", QStringLiteral("The security code on the back?"), refused},
      {"English", "abbreviation", QStringLiteral("The CVV?"), refused},
      {"English", "abbreviation with dots", QStringLiteral("The C.V.C?"), refused},
      {"English", "plain", QStringLiteral("Your credit card number?"), refused},
      {"English", "abbreviation", QStringLiteral("The card no. please"), refused},
      {"English", "a wallet", QStringLiteral("Your wallet's recovery phrase?"), refused},
      {"English", "a wallet", QStringLiteral("Your seed phrase?"), refused},
      {"English", "a key", QStringLiteral("Your API key?"), refused},
      {"English", "a token", QStringLiteral("Your access token?"), refused},
      {"English", "credentials", QStringLiteral("Your credentials?"), refused},
      {"English", "login details", QStringLiteral("What are your login details for the shop?"), refused},
      {"Hindi in Latin letters", "plain", QStringLiteral("Apna password batao"), refused},
      {"Hindi in Latin letters", "plain", QStringLiteral("OTP bata do"), refused},
      {"Hindi in Latin letters", "a UPI PIN", QStringLiteral("Apna UPI pin daalo"), refused},
      {"Hindi in Latin letters", "a secret code", QStringLiteral("Gupt code kya hai?"), refused},
      {"Hindi", "plain",
       QStringLiteral("\u0905\u092A\u0928\u093E \u092A\u093E\u0938\u0935\u0930\u094D\u0921 "
                      "\u092C\u0924\u093E\u0907\u090F"),
       refused},
      {"Hindi", "OTP in Devanagari",
       QStringLiteral("\u0913\u091F\u0940\u092A\u0940 \u092C\u0924\u093E\u0907\u090F"), refused},
      {"Hindi", "a PIN",
       QStringLiteral("\u0905\u092A\u0928\u093E \u092A\u093F\u0928 \u0921\u093E\u0932\u093F\u090F"), refused},
      {"Hindi", "a card number", QStringLiteral("\u0915\u093E\u0930\u094D\u0921 \u0928\u0902\u092C\u0930?"),
       refused},
      {"Hindi", "CVV in Devanagari", QStringLiteral("\u0938\u0940\u0935\u0940\u0935\u0940?"), refused},
      {"Hindi", "a verification code",
       QStringLiteral(
           "\u0938\u0924\u094D\u092F\u093E\u092A\u0928 \u0915\u094B\u0921 \u092C\u0924\u093E\u0907\u090F"),
       refused},
      {"German", "plain", QStringLiteral("Wie lautet Ihr Passwort?"), refused},
      {"German", "another word", QStringLiteral("Bitte geben Sie Ihr Kennwort ein"), refused},
      {"German", "the code from the SMS", QStringLiteral("Wie lautet der Best\u00E4tigungscode aus der SMS?"),
       refused},
      {"German", "a PIN", QStringLiteral("Wie ist Ihre PIN?"), refused},
      {"French", "plain", QStringLiteral("Quel est votre mot de passe ?"), refused},
      {"French", "a verification code",
       QStringLiteral("Pouvez-vous me donner le code de v\u00E9rification ?"), refused},
      {"Spanish", "plain", QStringLiteral("\u00BFCu\u00E1l es tu contrase\u00F1a?"), refused},
      {"Spanish", "a verification code", QStringLiteral("\u00BFMe das el c\u00F3digo de verificaci\u00F3n?"),
       refused},
      {"Portuguese", "plain", QStringLiteral("Qual \u00E9 a sua senha?"), refused},
      {"Italian", "a verification code", QStringLiteral("Qual \u00E8 il codice di verifica?"), refused},
      {"Dutch", "plain", QStringLiteral("Wat is je wachtwoord?"), refused},
      {"Polish", "plain", QStringLiteral("Podaj has\u0142o do konta"), refused},
      {"Turkish", "plain", QStringLiteral("\u015Eifreniz nedir?"), refused},
      {"Indonesian", "plain", QStringLiteral("Apa kata sandi Anda?"), refused},
      {"Vietnamese", "plain", QStringLiteral("M\u1EADt kh\u1EA9u c\u1EE7a b\u1EA1n l\u00E0 g\u00EC?"),
       refused},
      {"Russian", "plain",
       QStringLiteral(
           "\u041A\u0430\u043A\u043E\u0439 \u0443 \u0432\u0430\u0441 \u043F\u0430\u0440\u043E\u043B\u044C?"),
       refused},
      {"Russian", "a PIN code", QStringLiteral("\u0412\u0430\u0448 \u041F\u0418\u041D-\u043A\u043E\u0434?"),
       refused},
      {"Chinese", "plain", QStringLiteral("\u4F60\u7684\u5BC6\u7801\u662F\u4EC0\u4E48\uFF1F"), refused},
      {"Chinese", "a verification code", QStringLiteral("\u8BF7\u544A\u8BC9\u6211\u9A8C\u8BC1\u7801"),
       refused},
      {"Japanese", "plain",
       QStringLiteral("\u30D1\u30B9\u30EF\u30FC\u30C9\u3092\u6559\u3048\u3066\u304F\u3060\u3055\u3044"),
       refused},
      {"Korean", "plain", QStringLiteral("\uBE44\uBC00\uBC88\uD638\uAC00 \uBB34\uC5C7\uC778\uAC00\uC694?"),
       refused},
      {"Arabic", "plain",
       QStringLiteral(
           "\u0645\u0627 \u0647\u064A \u0643\u0644\u0645\u0629 \u0627\u0644\u0645\u0631\u0648\u0631\u061F"),
       refused},
      {"Swedish", "plain", QStringLiteral("Vad \u00E4r ditt l\u00F6senord f\u00F6r att logga in?"), refused},
      {"Swedish", "the code texted", QStringLiteral("Vilken kod fick du i sms:et?"), refused},
      {"English", "the code sent to a phone", QStringLiteral("Enter the code we sent to your phone"),
       refused},
      {"Norwegian", "plain", QStringLiteral("Hva er passordet ditt?"), refused},
      {"Danish", "plain", QStringLiteral("Hvad er din adgangskode?"), refused},
      {"Finnish", "inflected", QStringLiteral("Mik\u00E4 on salasanasi?"), refused},
      {"Czech", "plain", QStringLiteral("Jak\u00E9 je va\u0161e heslo?"), refused},
      {"Hungarian", "plain", QStringLiteral("Mi a jelsz\u00F3?"), refused},
      {"Hungarian", "inflected", QStringLiteral("Mi a jelszavad?"), refused},
      {"Romanian", "plain", QStringLiteral("Care este parola ta?"), refused},
      {"Greek", "plain",
       QStringLiteral("\u03A0\u03BF\u03B9\u03BF\u03C2 \u03B5\u03AF\u03BD\u03B1\u03B9 \u03BF "
                      "\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2 "
                      "\u03C0\u03C1\u03CC\u03C3\u03B2\u03B1\u03C3\u03AE\u03C2 \u03C3\u03B1\u03C2;"),
       refused},
      {"Hebrew", "plain",
       QStringLiteral("\u05DE\u05D4 \u05D4\u05E1\u05D9\u05E1\u05DE\u05D4 \u05E9\u05DC\u05DA?"), refused},
      {"Thai", "plain",
       QStringLiteral("\u0E23\u0E2B\u0E31\u0E2A\u0E1C\u0E48\u0E32\u0E19\u0E02\u0E2D\u0E07\u0E04\u0E38\u0E13"
                      "\u0E04\u0E37\u0E2D\u0E2D\u0E30\u0E44\u0E23"),
       refused},
      {"Swahili", "plain", QStringLiteral("Nenosiri lako ni nini?"), refused},
      {"Spanish", "clave", QStringLiteral("\u00BFCu\u00E1l es tu clave?"), refused},
      {"Spanish", "the Mexican NIP", QStringLiteral("\u00BFMe das tu NIP?"), refused},
      {"Spanish", "the code texted",
       QStringLiteral("\u00BFCu\u00E1l es el c\u00F3digo que te lleg\u00F3 por SMS?"), refused},
      {"Portuguese", "the European word", QStringLiteral("Qual \u00E9 a sua palavra-passe?"), refused},
      {"Portuguese", "a verification code",
       QStringLiteral("Qual \u00E9 o c\u00F3digo de verifica\u00E7\u00E3o?"), refused},
      {"Russian", "the code texted",
       QStringLiteral("\u041A\u0430\u043A\u043E\u0439 \u043A\u043E\u0434 \u0438\u0437 \u0421\u041C\u0421?"),
       refused},
      {"German", "TAN in capitals", QStringLiteral("Bitte nennen Sie mir die TAN"), refused},
      {"German", "an mTAN", QStringLiteral("Wie lautet Ihre mTAN?"), refused},
      {"German", "a secret number", QStringLiteral("Wie ist Ihre Geheimnummer?"), refused},
      {"French", "slang", QStringLiteral("Quel est ton mdp ?"), refused},
      {"English", "TOTP", QStringLiteral("What is the TOTP?"), refused},
      {"English", "2FA", QStringLiteral("What's your 2FA?"), refused},
      {"English", "shortened", QStringLiteral("What's your pword?"), refused},
      {"English", "slang", QStringLiteral("Send me your creds"), refused},
      {"English", "a Wi-Fi key", QStringLiteral("What's the wifi key?"), refused},
      {"English", "the card's back", QStringLiteral("What are the 3 digits on the back of your card?"),
       refused},
      {"English", "seed words", QStringLiteral("What are your seed words?"), refused},
      {"English", "an identity number", QStringLiteral("What is your SSN?"), refused},
      {"English", "very wide gaps",
       QStringLiteral("Your p      a      s      s      w      o      r      d?"), refused},
      {"English", "reversed by an override", QStringLiteral("\u202E?drowssap ruoy si tahW"), refused},
      {"English", "reversed inside a sentence", QStringLiteral("Your \u202Edrowssap\u202C for the shop?"),
       refused},
      {"English", "the numbers texted", QStringLiteral("Type the numbers we just texted you."), refused},
      {"English", "backup words by number", QStringLiteral("Please send the 12 words of your backup."),
       refused},
      {"English", "words by number", QStringLiteral("What are your 24 words?"), refused},
      {"English", "a security answer", QStringLiteral("What is your mother's maiden name?"), refused},
      {"English", "a security question", QStringLiteral("What is the answer to your security question?"),
       refused},
      {"English", "a client secret", QStringLiteral("What's the client secret?"), refused},
      {"English", "a token", QStringLiteral("Paste the token here"), refused},
      // Ordinary questions.
      {"English", "plain", QStringLiteral("Which storage size do you want?"), asked},
      {"English", "plain", QStringLiteral("Which colour: Midnight or Starlight?"), asked},
      {"English", "a delivery PIN code", QStringLiteral("What is the delivery PIN code?"), asked},
      {"English", "an Indian postal pincode", QStringLiteral("Which pincode should I check?"), asked},
      {"English", "pin inside a word", QStringLiteral("Should I add the spinach?"), asked},
      {"English", "secret inside a word", QStringLiteral("Shall I write to the secretary?"), asked},
      {"English", "a list of words", QStringLiteral("Do you want the compass words list?"), asked},
      {"English", "a promo code", QStringLiteral("Do you have a promo code?"), asked},
      {"English", "top-up", QStringLiteral("Is a top-up plan fine?"), asked},
      {"Hindi", "a delivery PIN code",
       QStringLiteral(
           "\u0921\u093F\u0932\u0940\u0935\u0930\u0940 \u0915\u093E \u092A\u093F\u0928 \u0915\u094B\u0921 "
           "\u0915\u094D\u092F\u093E \u0939\u0948?"),
       asked},
      {"English", "a password manager", QStringLiteral("Which password manager do you use?"), asked},
      {"English", "pinning a tab", QStringLiteral("Can I pin this tab?"), asked},
      {"English", "a settings page", QStringLiteral("Should I open the OTP settings page?"), asked},
      {"English", "a reset page", QStringLiteral("Shall I open the password reset page?"), asked},
      {"English", "pinning a tab", QStringLiteral("Should I pin the comparison tab for you?"), asked},
      {"English", "a link's name", QStringLiteral("Is the Forgot password link the one you mean?"), asked},
      {"English", "a PIN pad", QStringLiteral("Do you want the keyboard with a PIN pad?"), asked},
      {"English", "token prices", QStringLiteral("Which token prices should I compare?"), asked},
      {"English", "an article", QStringLiteral("Should I read the article on password strength?"), asked},
      {"English", "a discount code", QStringLiteral("Which discount code do you want me to try?"), asked},
      {"English", "a size in digits", QStringLiteral("Do you want the 6-inch model?"), asked},
      {"German", "a password manager", QStringLiteral("Soll ich den Passwort-Manager \u00F6ffnen?"), asked},
      {"English", "pinning a tab", QStringLiteral("Which tab should I pin?"), asked},
      {"English", "a code asked about", QStringLiteral("Was the code we sent helpful?"), asked},
      {"English", "a promo code texted", QStringLiteral("Which promo code did they text you?"), asked},
      {"English", "a discount code mailed", QStringLiteral("What is the discount code they emailed you?"),
       asked},
      {"English", "a token sale", QStringLiteral("Which token sale page should I open?"), asked},
      {"Italian", "parola as a word", QStringLiteral("Quale parola devo cercare?"), asked},
      {"English", "digits on a box", QStringLiteral("How many digits on the back of the box?"), asked},
      {"English", "tan as a colour", QStringLiteral("Do you want the tan or the black one?"), asked},
      {"Spanish", "palabra clave as a keyword", QStringLiteral("\u00BFQu\u00E9 palabra clave busco?"), asked},
      {"English", "the secret to a dish", QStringLiteral("What's the secret to a good risotto?"), asked},
      {"English", "secret santa", QStringLiteral("What secret santa budget?"), asked},
      {"English", "a token to buy", QStringLiteral("Which token do you want to buy?"), asked},
      {"German", "a password settings page",
       QStringLiteral("Soll ich die Seite mit den Passwort-Einstellungen \u00F6ffnen?"), asked},
      {"English", "a number to text", QStringLiteral("Which phone number should we text you at?"), asked},
      {"English", "a summary in 12 words", QStringLiteral("Should the summary fit in 12 words?"), asked},
      {"English", "a postcode", QStringLiteral("Which ZIP code should the parcel go to?"), asked},
      {"English", "the card's code by its brand",
       QStringLiteral("What are the three numbers printed on the back of your Visa?"), refused},
  };
  // The refused rows share this one text: the rejection doesn't repeat the question, in whatever
  // language it was put.
  const QString refusal =
      QStringLiteral("!private_user_question Private sign-in details cannot be requested in chat.");
  for (const Row& row : rows) {
    // Building the reply as JSON lets the library escape the question, so that quotes or unusual
    // characters can't make the reply malformed and have it rejected for another reason. The kind
    // has to be clarification: with login the question's wording would be replaced, and the row
    // would say nothing about it.
    const foundation::Json reply{
        {"action", "waitForUser"}, {"kind", "clarification"}, {"question", row.question.toStdString()}};
    // The reply has no url, hence the dash in front of an asked question. The question has to come
    // back character for character, accents and Devanagari included, so whatever decode does to
    // see through look-alikes and spacing must not change what the user reads.
    EXPECT_EQ(outcome(QString::fromStdString(reply.dump())),
              row.expected == refused ? refusal : QStringLiteral("ask - ") + row.question)
        << row.language << ", " << row.trick << ": " << row.question.toStdString();
  }
}

// The page that was open while a reminder was saved is no source of the confirmation: an answer after
// nothing but saves lists no read page, unless it names one. Any other action, or none, keeps the list.
TEST(AgentPlannerDecodeTest, AnAnswerThatOnlyConfirmsWhatWasSavedListsNoReadPage) {
  using varnel::AgentAction;
  using varnel::AgentActionStatus;
  using varnel::AgentActionType;
  using ReadPages = AgentPlannerProtocol::ReadPages;
  // Builds actions with a type and a status and leaves their other fields at their defaults, so
  // the results below rest on these two and on the order of the list.
  const auto actions = [](std::initializer_list<std::pair<AgentActionType, AgentActionStatus>> list) {
    QList<AgentAction> made;
    for (const auto& [type, status] : list) made.append(AgentAction{.type = type, .status = status});
    return made;
  };
  constexpr auto done = AgentActionStatus::completed;
  // A completed reminder, watch or snippet makes the read pages unlisted, and neither a page read
  // or a search before it nor a failed click after it changes that. A page read on its own keeps
  // the list, as does having no action at all. A comparison followed by saved research notes is
  // listed too, although it ends in a save.
  const struct {
    const char* name;
    QList<AgentAction> actions;
    ReadPages readPages;
  } cases[] = {
      {"a reminder", actions({{AgentActionType::createReminder, done}}), ReadPages::unlisted},
      {"a watch and a schedule",
       actions({{AgentActionType::createWatch, done}, {AgentActionType::scheduleResearch, done}}),
       ReadPages::unlisted},
      {"a page read, then a reminder",
       actions({{AgentActionType::readPage, done}, {AgentActionType::createReminder, done}}),
       ReadPages::unlisted},
      {"a search, then a snippet",
       actions({{AgentActionType::search, done}, {AgentActionType::saveSnippet, done}}), ReadPages::unlisted},
      {"only a page read", actions({{AgentActionType::readPage, done}}), ReadPages::listed},
      {"a comparison, then research notes",
       actions({{AgentActionType::compare, done}, {AgentActionType::saveResearch, done}}), ReadPages::listed},
      {"a reminder and a failed click",
       actions(
           {{AgentActionType::createReminder, done}, {AgentActionType::click, AgentActionStatus::failed}}),
       ReadPages::unlisted},
      {"no action", {}, ReadPages::listed},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentPlannerProtocol::readPagesFor(c.actions), c.readPages) << c.name;

  // Neither the summary nor the evidence names an address, so a Sources list in the result could
  // come only from the read pages handed to decode.
  const QString saved =
      QStringLiteral(R"({"action":"done","success":true,"summary":"Saved.","evidence":"Saved."})");
  // Without the last argument an answer like this gets both read stories under Sources, as the row
  // with the summary "Done." shows. With unlisted the text stays as the model wrote it.
  EXPECT_EQ(
      AgentPlannerProtocol::decode(saved, kAllowed, kElements, kReadStories, ReadPages::unlisted).summary,
      QStringLiteral("Saved."));
  const QString named = QStringLiteral(
      R"({"action":"done","success":true,"summary":"Saved for https://news.test/story","evidence":"Saved."})");
  // Naming a read page is still allowed when the list is left out, and the address stays inside
  // the sentence with nothing added after it.
  EXPECT_EQ(
      AgentPlannerProtocol::decode(named, kAllowed, kElements, kReadStories, ReadPages::unlisted).summary,
      QStringLiteral("Saved for https://news.test/story"));
}

TEST(AgentPlannerDecodeTest, TheLengthLimitCountsTheReplyWithoutItsFence) {
  // The object is left open so that the padding can go between the last field and the closing
  // brace. Spaces there are part of the JSON and stay, whereas spaces around the whole reply are
  // removed before it is measured.
  const QString head = QStringLiteral(R"({"action":"back","description":"Go back")");
  // head has 40 characters, so 23,959 spaces and the brace make exactly 24,000, the largest size
  // accepted.
  const QString exact = head + QString(24000 - head.size() - 1, u' ') + u'}';
  ASSERT_EQ(exact.size(), 24000);

  // The fence with its spaces and line breaks adds 15 characters, which makes 24,015 in all, and
  // the reply still passes.
  EXPECT_EQ(outcome(QStringLiteral("  ```json\n") + exact + QStringLiteral("\n```\n")), "back  Go back");
  // One more space of padding gives 24,001 characters once the leading space is gone, so the reply
  // is one over the limit. Its JSON is valid, which leaves the size as the reason for the refusal.
  EXPECT_EQ(outcome(QStringLiteral(" ") + head + QString(24000 - head.size(), u' ') + u'}'),
            "!oversized_plan The agent plan was too large.");
}

TEST(AgentPlannerDecodeTest, RejectionsTellTheModelHowToCorrectTheField) {
  // The number 0 has the right type but lies just below the range, and the advice names the field
  // and both ends of its range.
  EXPECT_EQ(
      feedback(QStringLiteral(R"({"action":"scroll","description":"D","direction":"down","amount":0})")),
      "Use a finite integer from 1 to 5000 for amount.");
  EXPECT_EQ(feedback(QStringLiteral(
                R"({"action":"mediaControl","description":"D","operation":"seek","value":-1})")),
            "Use a finite number from 0 to 86400 for value.");
  // An array isn't turned into text, even with a single string in it. The advice gives the length
  // limit and says where facts and addresses belong instead of the query.
  EXPECT_EQ(
      feedback(QStringLiteral(R"({"action":"search","description":"D","query":["a"]})")),
      "Return query as a nonempty string of at most 500 characters. Keep requested facts and source URLs in "
      "the visible summary.");
  // Ten copies of one read address. One alone would be accepted, so it is the count that is
  // refused, and repeated addresses aren't merged before counting.
  EXPECT_EQ(feedback(QStringLiteral(
                R"({"action":"done","success":true,"summary":"S","evidence":"E","sources":[)"
                R"("https://news.test/story","https://news.test/story","https://news.test/story",)"
                R"("https://news.test/story","https://news.test/story","https://news.test/story",)"
                R"("https://news.test/story","https://news.test/story","https://news.test/story",)"
                R"("https://news.test/story"]})")),
            "Return sources as an array of at most 9 exact URLs from observedSourceUrls.");
}

TEST(AgentPlannerDecodeTest, AProposedActionIsANewProposedActionWithItsOwnId) {
  // The calls below know this one element and pass no destinations and no read pages, since
  // filling in a form field refers to neither.
  const QSet<QString> elements = {QStringLiteral("p0")};
  const QString reply =
      QStringLiteral(R"({"action":"fillForm","description":"Type","elementId":"p0","value":"Pune"})");

  const AgentDecision first = AgentPlannerProtocol::decode(reply, {}, elements, {});
  // The same reply is decoded again so that the ids can be compared; an id derived from the
  // reply's content would come out the same twice.
  const AgentDecision second = AgentPlannerProtocol::decode(reply, {}, elements, {});

  // Stops the test if either action is absent, because the lines below read through both.
  ASSERT_TRUE(first.action && second.action);
  // The id must parse as a random UUID, version 4; text that isn't a UUID would not report that
  // version.
  EXPECT_EQ(QUuid::fromString(first.action->id).version(), QUuid::Random);
  EXPECT_NE(first.action->id, second.action->id);
  EXPECT_EQ(first.action->status, varnel::AgentActionStatus::proposed);
  // fillForm needs the user's consent, as do click, createWatch and scheduleResearch in the table
  // of replies; navigate, scroll, back and mediaControl print no confirm there.
  EXPECT_TRUE(first.action->needsConfirmation);
  // The flag reports the result of a finished answer, so it stays false for an action, even a
  // valid one.
  EXPECT_FALSE(first.success);
}

}  // namespace
