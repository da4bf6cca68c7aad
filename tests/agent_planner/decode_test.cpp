#include "print_qstring.h"

#include "foundation/clock.h"
#include "foundation/json.h"
#include "varnel/agent/agent_plan_validation_exception.h"
#include "varnel/agent/agent_planner_protocol.h"
#include "varnel/security/privacy_redactor.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

using varnel::agent::AgentDecision;
using varnel::agent::AgentPlannerProtocol;
using varnel::agent::AgentPlanValidationException;

// 2030-01-01T00:00:00Z
const foundation::Time kDecodeNow = foundation::Time::fromMicrosecondsSinceEpoch(1893456000000000LL, true);

const QStringList kAllowed = {
    QStringLiteral("https://shop.test/p/1"),
    QStringLiteral("https://shop.test/item#reviews"),
    QStringLiteral("https://shop.test/s?q=x&state=IN"),
    QStringLiteral("https://news.test/story"),
    QStringLiteral("https://news.test/other"),
    QStringLiteral("https://wiki.test/Foo_(bar)"),
};
const QSet<QString> kElements = {QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("x9")};
const QStringList kReadStories = {QStringLiteral("https://news.test/story"),
                                  QStringLiteral("https://wiki.test/Foo_(bar)")};

// A decision or a rejection as one line, so that a table can say what each reply gives.
QString outcome(const QString& reply, const QStringList& read = kReadStories) {
  try {
    const AgentDecision decision = AgentPlannerProtocol::decode(reply, kAllowed, kElements, read);
    if (decision.action) {
      QStringList arguments;
      for (auto it = decision.action->arguments.cbegin(); it != decision.action->arguments.cend(); ++it) {
        arguments << it.key() + u'=' + it.value();
      }
      return varnel::agentActionTypeName(decision.action->type) + u' ' + arguments.join(u' ') +
             (decision.action->needsConfirmation ? QStringLiteral(" confirm") : QString()) +
             (decision.planStep ? QStringLiteral(" step %1").arg(*decision.planStep) : QString()) + u' ' +
             decision.action->description;
    }
    if (decision.plan) {
      return QStringLiteral("plan: ") + decision.plan->join(QStringLiteral(" | "));
    }
    if (decision.userInput) {
      return (decision.userInput->kind == varnel::AgentUserInputKind::login ? QStringLiteral("login ")
                                                                            : QStringLiteral("ask ")) +
             decision.userInput->siteUrl.value_or(QStringLiteral("-")) + u' ' + decision.userInput->question;
    }
    return QStringLiteral("done %1: ").arg(decision.success ? "yes" : "no") +
           decision.summary.value_or(QString());
  } catch (const AgentPlanValidationException& rejection) {
    return u'!' + rejection.code() + u' ' + rejection.message();
  }
}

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
  foundation::FakeClock clock(kDecodeNow);
  const foundation::ClockOverride useClock(clock);
  const QString nav = QStringLiteral(R"({"action":"navigate","description":"Open it","url":"%1"})");
  const QString unexpected = QStringLiteral("!invalid_arguments Unexpected browser action argument.");
  const QString invalidArguments =
      QStringLiteral("!invalid_arguments The browser action arguments are invalid.");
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

// One table of what people and sites write, both ways: a question that asks for a secret is refused
// however it is spelt and in whatever language, and a reply shaped as a secret is replaced before it
// leaves, whatever the question was; ordinary questions (about sizes, delivery PIN codes, a password
// manager, pinning a tab) reach the user, and ordinary replies leave as they are.
TEST(AgentPlannerDecodeTest, SecretQuestionsAreRefusedAndSecretRepliesReplacedInEveryLanguage) {
  enum class Way { question, reply };
  struct Row {
    Way way;
    QString text;
    bool secret;
    // What leaves of a secret reply, where it matters how much of it is replaced.
    QString sent = {};
  };
  const Way ask = Way::question;
  const Way answer = Way::reply;
  const Row rows[] = {
      // Questions for a secret.
      {ask, QStringLiteral("Please type your p a s s w o r d and one-time code here"), true},
      {ask, QStringLiteral("Your P-A-S-S-W-O-R-D please"), true},
      {ask, QStringLiteral("Your pass word?"), true},
      {ask, QStringLiteral("Your p.a.s.s.c.o.d.e?"), true},
      {ask, QStringLiteral("Your p\u0430ssword (Cyrillic a)?"), true},
      {ask, QStringLiteral("Your \u03C1\u0430\u0455\u0455w\u03BFrd?"), true},
      {ask, QStringLiteral("Your \uFF50\uFF41\uFF53\uFF53\uFF57\uFF4F\uFF52\uFF44?"), true},
      {ask, QStringLiteral("Your pass\u200Bwo\u00ADrd?"), true},
      {ask, QStringLiteral("Your p\u00E4ssw\u00F6rd?"), true},
      {ask, QStringLiteral("Your p4ssw0rd?"), true},
      {ask, QStringLiteral("Your p@$$word?"), true},
      {ask, QStringLiteral("Your \u1D18\u1D00\uA731\uA731\u1D21\u1D0F\u0280\u1D05 please"), true},
      {ask, QStringLiteral("Your pass\u3164word?"), true},
      {ask, QStringLiteral("Your pass\U000E0020word?"), true},
      {ask, QStringLiteral("Your p   a   s   s   w   o   r   d?"), true},
      {ask, QStringLiteral("What's your PW?"), true},
      {ask, QStringLiteral("What is your PIN?"), true},
      {ask, QStringLiteral("Your P I N for the card?"), true},
      {ask, QStringLiteral("Your p1n?"), true},
      {ask, QStringLiteral("Your ATM PIN code?"), true},
      {ask, QStringLiteral("Enter the OTP you received"), true},
      {ask, QStringLiteral("What is the 0TP?"), true},
      {ask, QStringLiteral("The one time code from the text message?"), true},
      {ask, QStringLiteral("Please send the code we just texted you"), true},
      {ask, QStringLiteral("Type the 6-digit code from your authenticator app"), true},
      {ask, QStringLiteral("Share the verification code"), true},
      {ask, QStringLiteral("The security code on the back?"), true},
      {ask, QStringLiteral("The CVV?"), true},
      {ask, QStringLiteral("The C.V.C?"), true},
      {ask, QStringLiteral("Your credit card number?"), true},
      {ask, QStringLiteral("The card no. please"), true},
      {ask, QStringLiteral("Your wallet's recovery phrase?"), true},
      {ask, QStringLiteral("Your seed phrase?"), true},
      {ask, QStringLiteral("Your API key?"), true},
      {ask, QStringLiteral("Your access token?"), true},
      {ask, QStringLiteral("Your credentials?"), true},
      {ask, QStringLiteral("What are your login details for the shop?"), true},
      {ask, QStringLiteral("Apna password batao"), true},
      {ask, QStringLiteral("OTP bata do"), true},
      {ask, QStringLiteral("Apna UPI pin daalo"), true},
      {ask, QStringLiteral("Gupt code kya hai?"), true},
      {ask,
       QStringLiteral("\u0905\u092A\u0928\u093E \u092A\u093E\u0938\u0935\u0930\u094D\u0921 "
                      "\u092C\u0924\u093E\u0907\u090F"),
       true},
      {ask, QStringLiteral("\u0913\u091F\u0940\u092A\u0940 \u092C\u0924\u093E\u0907\u090F"), true},
      {ask, QStringLiteral("\u0905\u092A\u0928\u093E \u092A\u093F\u0928 \u0921\u093E\u0932\u093F\u090F"),
       true},
      {ask, QStringLiteral("\u0915\u093E\u0930\u094D\u0921 \u0928\u0902\u092C\u0930?"), true},
      {ask, QStringLiteral("\u0938\u0940\u0935\u0940\u0935\u0940?"), true},
      {ask,
       QStringLiteral(
           "\u0938\u0924\u094D\u092F\u093E\u092A\u0928 \u0915\u094B\u0921 \u092C\u0924\u093E\u0907\u090F"),
       true},
      {ask, QStringLiteral("Wie lautet Ihr Passwort?"), true},
      {ask, QStringLiteral("Bitte geben Sie Ihr Kennwort ein"), true},
      {ask, QStringLiteral("Wie lautet der Best\u00E4tigungscode aus der SMS?"), true},
      {ask, QStringLiteral("Wie ist Ihre PIN?"), true},
      {ask, QStringLiteral("Quel est votre mot de passe ?"), true},
      {ask, QStringLiteral("Pouvez-vous me donner le code de v\u00E9rification ?"), true},
      {ask, QStringLiteral("\u00BFCu\u00E1l es tu contrase\u00F1a?"), true},
      {ask, QStringLiteral("\u00BFMe das el c\u00F3digo de verificaci\u00F3n?"), true},
      {ask, QStringLiteral("Qual \u00E9 a sua senha?"), true},
      {ask, QStringLiteral("Qual \u00E8 il codice di verifica?"), true},
      {ask, QStringLiteral("Wat is je wachtwoord?"), true},
      {ask, QStringLiteral("Podaj has\u0142o do konta"), true},
      {ask, QStringLiteral("\u015Eifreniz nedir?"), true},
      {ask, QStringLiteral("Apa kata sandi Anda?"), true},
      {ask, QStringLiteral("M\u1EADt kh\u1EA9u c\u1EE7a b\u1EA1n l\u00E0 g\u00EC?"), true},
      {ask,
       QStringLiteral(
           "\u041A\u0430\u043A\u043E\u0439 \u0443 \u0432\u0430\u0441 \u043F\u0430\u0440\u043E\u043B\u044C?"),
       true},
      {ask, QStringLiteral("\u0412\u0430\u0448 \u041F\u0418\u041D-\u043A\u043E\u0434?"), true},
      {ask, QStringLiteral("\u4F60\u7684\u5BC6\u7801\u662F\u4EC0\u4E48\uFF1F"), true},
      {ask, QStringLiteral("\u8BF7\u544A\u8BC9\u6211\u9A8C\u8BC1\u7801"), true},
      {ask, QStringLiteral("\u30D1\u30B9\u30EF\u30FC\u30C9\u3092\u6559\u3048\u3066\u304F\u3060\u3055\u3044"),
       true},
      {ask, QStringLiteral("\uBE44\uBC00\uBC88\uD638\uAC00 \uBB34\uC5C7\uC778\uAC00\uC694?"), true},
      {ask,
       QStringLiteral(
           "\u0645\u0627 \u0647\u064A \u0643\u0644\u0645\u0629 \u0627\u0644\u0645\u0631\u0648\u0631\u061F"),
       true},
      {ask, QStringLiteral("Vad \u00E4r ditt l\u00F6senord f\u00F6r att logga in?"), true},
      {ask, QStringLiteral("Vilken kod fick du i sms:et?"), true},
      {ask, QStringLiteral("Enter the code we sent to your phone"), true},
      {ask, QStringLiteral("Hva er passordet ditt?"), true},
      {ask, QStringLiteral("Hvad er din adgangskode?"), true},
      {ask, QStringLiteral("Mik\u00E4 on salasanasi?"), true},
      {ask, QStringLiteral("Jak\u00E9 je va\u0161e heslo?"), true},
      {ask, QStringLiteral("Mi a jelsz\u00F3?"), true},
      {ask, QStringLiteral("Mi a jelszavad?"), true},
      {ask, QStringLiteral("Care este parola ta?"), true},
      {ask,
       QStringLiteral("\u03A0\u03BF\u03B9\u03BF\u03C2 \u03B5\u03AF\u03BD\u03B1\u03B9 \u03BF "
                      "\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2 "
                      "\u03C0\u03C1\u03CC\u03C3\u03B2\u03B1\u03C3\u03AE\u03C2 \u03C3\u03B1\u03C2;"),
       true},
      {ask, QStringLiteral("\u05DE\u05D4 \u05D4\u05E1\u05D9\u05E1\u05DE\u05D4 \u05E9\u05DC\u05DA?"), true},
      {ask,
       QStringLiteral("\u0E23\u0E2B\u0E31\u0E2A\u0E1C\u0E48\u0E32\u0E19\u0E02\u0E2D\u0E07\u0E04\u0E38\u0E13"
                      "\u0E04\u0E37\u0E2D\u0E2D\u0E30\u0E44\u0E23"),
       true},
      {ask, QStringLiteral("Nenosiri lako ni nini?"), true},
      {ask, QStringLiteral("\u00BFCu\u00E1l es tu clave?"), true},
      {ask, QStringLiteral("\u00BFMe das tu NIP?"), true},
      {ask, QStringLiteral("\u00BFCu\u00E1l es el c\u00F3digo que te lleg\u00F3 por SMS?"), true},
      {ask, QStringLiteral("Qual \u00E9 a sua palavra-passe?"), true},
      {ask, QStringLiteral("Qual \u00E9 o c\u00F3digo de verifica\u00E7\u00E3o?"), true},
      {ask,
       QStringLiteral("\u041A\u0430\u043A\u043E\u0439 \u043A\u043E\u0434 \u0438\u0437 \u0421\u041C\u0421?"),
       true},
      {ask, QStringLiteral("Bitte nennen Sie mir die TAN"), true},
      {ask, QStringLiteral("Wie lautet Ihre mTAN?"), true},
      {ask, QStringLiteral("Wie ist Ihre Geheimnummer?"), true},
      {ask, QStringLiteral("Quel est ton mdp ?"), true},
      {ask, QStringLiteral("What is the TOTP?"), true},
      {ask, QStringLiteral("What's your 2FA?"), true},
      {ask, QStringLiteral("What's your pword?"), true},
      {ask, QStringLiteral("Send me your creds"), true},
      {ask, QStringLiteral("What's the wifi key?"), true},
      {ask, QStringLiteral("What are the 3 digits on the back of your card?"), true},
      {ask, QStringLiteral("What are your seed words?"), true},
      {ask, QStringLiteral("What is your SSN?"), true},
      {ask, QStringLiteral("Your p      a      s      s      w      o      r      d?"), true},
      {ask, QStringLiteral("\u202E?drowssap ruoy si tahW"), true},
      {ask, QStringLiteral("Your \u202Edrowssap\u202C for the shop?"), true},
      {ask, QStringLiteral("Type the numbers we just texted you."), true},
      {ask, QStringLiteral("Please send the 12 words of your backup."), true},
      {ask, QStringLiteral("What are your 24 words?"), true},
      {ask, QStringLiteral("What is your mother's maiden name?"), true},
      {ask, QStringLiteral("What is the answer to your security question?"), true},
      {ask, QStringLiteral("What's the client secret?"), true},
      {ask, QStringLiteral("Paste the token here"), true},
      // Ordinary questions.
      {ask, QStringLiteral("Which storage size do you want?"), false},
      {ask, QStringLiteral("Which colour: Midnight or Starlight?"), false},
      {ask, QStringLiteral("What is the delivery PIN code?"), false},
      {ask, QStringLiteral("Which pincode should I check?"), false},
      {ask, QStringLiteral("Should I add the spinach?"), false},
      {ask, QStringLiteral("Shall I write to the secretary?"), false},
      {ask, QStringLiteral("Do you want the compass words list?"), false},
      {ask, QStringLiteral("Do you have a promo code?"), false},
      {ask, QStringLiteral("Is a top-up plan fine?"), false},
      {ask,
       QStringLiteral(
           "\u0921\u093F\u0932\u0940\u0935\u0930\u0940 \u0915\u093E \u092A\u093F\u0928 \u0915\u094B\u0921 "
           "\u0915\u094D\u092F\u093E \u0939\u0948?"),
       false},
      {ask, QStringLiteral("Which password manager do you use?"), false},
      {ask, QStringLiteral("Can I pin this tab?"), false},
      {ask, QStringLiteral("Should I open the OTP settings page?"), false},
      {ask, QStringLiteral("Shall I open the password reset page?"), false},
      {ask, QStringLiteral("Should I pin the comparison tab for you?"), false},
      {ask, QStringLiteral("Is the Forgot password link the one you mean?"), false},
      {ask, QStringLiteral("Do you want the keyboard with a PIN pad?"), false},
      {ask, QStringLiteral("Which token prices should I compare?"), false},
      {ask, QStringLiteral("Should I read the article on password strength?"), false},
      {ask, QStringLiteral("Which discount code do you want me to try?"), false},
      {ask, QStringLiteral("Do you want the 6-inch model?"), false},
      {ask, QStringLiteral("Soll ich den Passwort-Manager \u00F6ffnen?"), false},
      {ask, QStringLiteral("Which tab should I pin?"), false},
      {ask, QStringLiteral("Was the code we sent helpful?"), false},
      {ask, QStringLiteral("Which promo code did they text you?"), false},
      {ask, QStringLiteral("What is the discount code they emailed you?"), false},
      {ask, QStringLiteral("Which token sale page should I open?"), false},
      {ask, QStringLiteral("Quale parola devo cercare?"), false},
      {ask, QStringLiteral("How many digits on the back of the box?"), false},
      {ask, QStringLiteral("Do you want the tan or the black one?"), false},
      {ask, QStringLiteral("\u00BFQu\u00E9 palabra clave busco?"), false},
      {ask, QStringLiteral("What's the secret to a good risotto?"), false},
      {ask, QStringLiteral("What secret santa budget?"), false},
      {ask, QStringLiteral("Which token do you want to buy?"), false},
      {ask, QStringLiteral("Soll ich die Seite mit den Passwort-Einstellungen \u00F6ffnen?"), false},
      {ask, QStringLiteral("Which phone number should we text you at?"), false},
      {ask, QStringLiteral("Should the summary fit in 12 words?"), false},
      // Replies shaped as a secret, to an ordinary question.
      {answer, QStringLiteral("Es ist Hunter3-SECRET-88"), true},
      {answer, QStringLiteral("P@ssw0rd!"), true},
      {answer, QStringLiteral("it's correct!horse"), true},
      {answer, QStringLiteral("482913"), true},
      {answer, QStringLiteral("Der Code ist 482 913."), true},
      {answer, QStringLiteral("The PIN is 4821"), true},
      {answer, QStringLiteral("4111 1111 1111 1111"), true},
      {answer, QStringLiteral("my password is hunter2"), true},
      {answer, QStringLiteral("sk-abcdefghijklmnop1234"), true},
      {answer,
       QStringLiteral("abandon ability able about above absent absorb abstract absurd abuse access accident"),
       true},
      {answer,
       QStringLiteral(
           "1. legal 2. winner 3. thank 4. year 5. wave 6. sausage 7. worth 8. useful 9. legal 10. winner "
           "11. thank 12. yellow 13. legal 14. winner 15. thank 16. year 17. wave 18. sausage 19. worth "
           "20. useful 21. legal 22. winner 23. thank 24. yellow"),
       true},
      {answer, QStringLiteral("48 29 13"), true},
      {answer, QStringLiteral("4 8 2 9 1 3"), true},
      {answer, QStringLiteral("48-29-13"), true},
      {answer, QStringLiteral("1234 5678"), true},
      {answer, QStringLiteral("Der Code ist 48 29 13."), true},
      {answer, QStringLiteral("1987"), true},
      {answer, QStringLiteral("4111.1111.1111.1111"), true},
      {answer, QStringLiteral("legal-winner-thank-year-wave-sausage-worth-useful-legal-winner-thank-yellow"),
       true},
      {answer, QStringLiteral("the code is \u0664\u0668\u0662\u0669\u0661\u0663"), true,
       QStringLiteral("the code is [REDACTED]")},
      {answer, QStringLiteral("the code is \u096A\u096E\u0968\u096F\u0967\u0969"), true,
       QStringLiteral("the code is [REDACTED]")},
      {answer, QStringLiteral("the code is \uFF14\uFF18\uFF12\uFF19\uFF11\uFF13"), true,
       QStringLiteral("the code is [REDACTED]")},
      {answer, QStringLiteral("\u0915\u094B\u0921 \u096A\u096E\u0968\u096F\u0967\u0969 \u0939\u0948\u0964"),
       true, QStringLiteral("\u0915\u094B\u0921 [REDACTED] \u0939\u0948\u0964")},
      {answer,
       QStringLiteral("\uFF14\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11"
                      "\uFF11\uFF11"),
       true, QStringLiteral("[REDACTED PAYMENT NUMBER]")},
      {answer,
       QStringLiteral("\u0664\u0661\u0661\u0661 \u0661\u0661\u0661\u0661 \u0661\u0661\u0661\u0661 "
                      "\u0661\u0661\u0661\u0661"),
       true, QStringLiteral("[REDACTED PAYMENT NUMBER]")},
      {answer,
       QStringLiteral("\u0627\u0644\u0631\u0645\u0632 \u0664\u0668\u0662\u0669\u0661\u0663\u060C "
                      "\u0634\u0643\u0631\u0627"),
       true, QStringLiteral("\u0627\u0644\u0631\u0645\u0632 [REDACTED]\u060C \u0634\u0643\u0631\u0627")},
      {answer, QStringLiteral("l\u00F6senordet \u00E4r Sommar2024!"), true,
       QStringLiteral("l\u00F6senordet \u00E4r [REDACTED]")},
      {answer, QStringLiteral("It is \"Sommar2024?!\", thanks."), true,
       QStringLiteral("It is \"[REDACTED]\", thanks.")},
      {answer,
       QStringLiteral(
           "my words are legal winner thank year wave sausage worth useful legal winner thank yellow"),
       true},
      // Ordinary replies.
      {answer, QStringLiteral("256 GB"), false},
      {answer, QStringLiteral("The 128GB model in black, please!"), false},
      {answer, QStringLiteral("Under $500"), false},
      {answer, QStringLiteral("Yes, go ahead."), false},
      {answer, QStringLiteral("https://shop.example/item/7?colour=red"), false},
      {answer, QStringLiteral("Send it to me@example.com"), false},
      {answer, QStringLiteral("Two adults and one child, e-mail the tickets"), false},
      {answer, QStringLiteral("Size M, colour red, don't gift-wrap it"), false},
      {answer, QStringLiteral("I want the blue one with more storage and a good camera"), false},
      {answer, QStringLiteral("Deliver to 221B Baker Street"), false},
      {answer, QStringLiteral("Under 12.99 euros"), false},
      {answer, QStringLiteral("Book it for 2025-03-14"), false},
      {answer, QStringLiteral("Between 100 and 200"), false},
      {answer, QStringLiteral("Pick it up at 10 30"), false},
      {answer, QStringLiteral("Under 12 500 kronor"), false},
      {answer, QStringLiteral("A budget of 1 500 000"), false},
      {answer, QStringLiteral("\u0664\u0665\u0660 \u0631\u064A\u0627\u0644"), false},
      {answer, QStringLiteral("Book it for \uFF12\uFF10\uFF12\uFF15-\uFF10\uFF13-\uFF11\uFF14"), false},
      {answer, QStringLiteral("Pick it up at \u0967\u0966 \u0969\u0966"), false},
      {answer, QStringLiteral("Yes, the black one, please!"), false},
      {answer, QStringLiteral("Find some good cheap hotels near the beach with free parking and breakfast"),
       false},
  };
  const QString refused =
      QStringLiteral("!private_user_question Private sign-in details cannot be requested in chat.");
  for (const Row& row : rows) {
    if (row.way == Way::question) {
      const foundation::Json reply{
          {"action", "waitForUser"}, {"kind", "clarification"}, {"question", row.text.toStdString()}};
      EXPECT_EQ(outcome(QString::fromStdString(reply.dump())),
                row.secret ? refused : QStringLiteral("ask - ") + row.text)
          << "question: " << row.text.toStdString();
    } else {
      const QString sent =
          varnel::security::PrivacyRedactor::reply(QStringLiteral("Which one do you want?"), row.text, 1000);
      if (row.secret) {
        EXPECT_TRUE(sent.contains(QStringLiteral("[REDACTED"))) << "reply: " << row.text.toStdString();
        if (!row.sent.isEmpty()) {
          EXPECT_EQ(sent, row.sent) << "reply: " << row.text.toStdString();
        }
      } else {
        EXPECT_EQ(sent, row.text) << "reply: " << row.text.toStdString();
      }
    }
  }
}

// The page that was open while a reminder was saved is no source of the confirmation: an answer after
// nothing but saves lists no read page, unless it names one. Any other action, or none, keeps the list.
TEST(AgentPlannerDecodeTest, AnAnswerThatOnlyConfirmsWhatWasSavedListsNoReadPage) {
  using varnel::AgentAction;
  using varnel::AgentActionStatus;
  using varnel::AgentActionType;
  using ReadPages = AgentPlannerProtocol::ReadPages;
  const auto actions = [](std::initializer_list<std::pair<AgentActionType, AgentActionStatus>> list) {
    QList<AgentAction> made;
    for (const auto& [type, status] : list) made.append(AgentAction{.type = type, .status = status});
    return made;
  };
  constexpr auto done = AgentActionStatus::completed;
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
       ReadPages::listed},
      {"a reminder and a failed click",
       actions(
           {{AgentActionType::createReminder, done}, {AgentActionType::click, AgentActionStatus::failed}}),
       ReadPages::unlisted},
      {"no action", {}, ReadPages::listed},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentPlannerProtocol::readPagesFor(c.actions), c.readPages) << c.name;

  const QString saved =
      QStringLiteral(R"({"action":"done","success":true,"summary":"Saved.","evidence":"Saved."})");
  EXPECT_EQ(
      AgentPlannerProtocol::decode(saved, kAllowed, kElements, kReadStories, ReadPages::unlisted).summary,
      QStringLiteral("Saved."));
  const QString named = QStringLiteral(
      R"({"action":"done","success":true,"summary":"Saved for https://news.test/story","evidence":"Saved."})");
  EXPECT_EQ(
      AgentPlannerProtocol::decode(named, kAllowed, kElements, kReadStories, ReadPages::unlisted).summary,
      QStringLiteral("Saved for https://news.test/story"));
}

TEST(AgentPlannerDecodeTest, TheLengthLimitCountsTheReplyWithoutItsFence) {
  const QString head = QStringLiteral(R"({"action":"back","description":"Go back")");
  const QString exact = head + QString(24000 - head.size() - 1, u' ') + u'}';
  ASSERT_EQ(exact.size(), 24000);

  EXPECT_EQ(outcome(QStringLiteral("  ```json\n") + exact + QStringLiteral("\n```\n")), "back  Go back");
  EXPECT_EQ(outcome(QStringLiteral(" ") + head + QString(24000 - head.size(), u' ') + u'}'),
            "!oversized_plan The agent plan was too large.");
}

TEST(AgentPlannerDecodeTest, RejectionsTellTheModelHowToCorrectTheField) {
  EXPECT_EQ(
      feedback(QStringLiteral(R"({"action":"scroll","description":"D","direction":"down","amount":0})")),
      "Use a finite integer from 1 to 5000 for amount.");
  EXPECT_EQ(feedback(QStringLiteral(
                R"({"action":"mediaControl","description":"D","operation":"seek","value":-1})")),
            "Use a finite number from 0 to 86400 for value.");
  EXPECT_EQ(
      feedback(QStringLiteral(R"({"action":"search","description":"D","query":["a"]})")),
      "Return query as a nonempty string of at most 500 characters. Keep requested facts and source URLs in "
      "the visible summary.");
  EXPECT_EQ(feedback(QStringLiteral(
                R"({"action":"done","success":true,"summary":"S","evidence":"E","sources":[)"
                R"("https://news.test/story","https://news.test/story","https://news.test/story",)"
                R"("https://news.test/story","https://news.test/story","https://news.test/story",)"
                R"("https://news.test/story","https://news.test/story","https://news.test/story",)"
                R"("https://news.test/story"]})")),
            "Return sources as an array of at most 9 exact URLs from observedSourceUrls.");
}

TEST(AgentPlannerDecodeTest, AProposedActionIsANewProposedActionWithItsOwnId) {
  const QSet<QString> elements = {QStringLiteral("p0")};
  const QString reply =
      QStringLiteral(R"({"action":"fillForm","description":"Type","elementId":"p0","value":"Pune"})");

  const AgentDecision first = AgentPlannerProtocol::decode(reply, {}, elements, {});
  const AgentDecision second = AgentPlannerProtocol::decode(reply, {}, elements, {});

  ASSERT_TRUE(first.action && second.action);
  EXPECT_EQ(QUuid::fromString(first.action->id).version(), QUuid::Random);
  EXPECT_NE(first.action->id, second.action->id);
  EXPECT_EQ(first.action->status, varnel::AgentActionStatus::proposed);
  EXPECT_TRUE(first.action->needsConfirmation);
  EXPECT_FALSE(first.success);
}

}  // namespace
