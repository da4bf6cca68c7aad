#include "print_qstring.h"

#include "varnel/agent/agent_planner_protocol.h"
#include "varnel/security/ai_data_guard.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using varnel::agent::AgentPlannerProtocol;
using varnel::security::AiDataGuard;
using varnel::security::AiTransferKind;

varnel::PrivacySettings agentSharing(bool browsingContext) {
  varnel::PrivacySettings settings;
  settings.aiConsentVersion = 1;
  settings.sharePageContext = true;
  settings.shareUploadedFiles = false;
  settings.shareBrowsingContext = browsingContext;
  return settings;
}

// The URLs of the allowed-URL files as the model receives them.
QStringList allowedAsSent(const Json& context) {
  QStringList urls;
  for (const Json& file : context.at("attached_files")) {
    const QString text = foundation::toQString(file.at("content"));
    const Json content = text.startsWith(u'{') ? foundation::parseJson(text) : Json();
    if (content.is_object() && content.contains("allowedUrls")) {
      for (const Json& url : content.at("allowedUrls")) {
        urls << foundation::toQString(url);
      }
    }
  }
  return urls;
}

// The request on its way out, and the model's answer coming back, as one round: the data guard removes
// the private parts of every address the model is shown, and a destination the model copies from that
// list still names the address the task allowed.
TEST(AgentGuardedRequestTest, TheModelCanNameAnAllowedAddressInTheFormTheGuardLetItSee) {
  const QStringList allowed = {QStringLiteral("https://shop.test/p#reviews"),
                               QStringLiteral("https://shop.test/s?q=phone&state=IN")};
  Json observation =
      Json::parse(R"({"url":"https://shop.test/p#reviews","title":"Phone","text":"Phone","elements":[]})");
  varnel::agent::AgentPlanningContext context;
  context.request = QStringLiteral("Find the phone");
  const QList<Json> evidence = {
      Json::parse(R"({"url":"https://other.test/","title":"Other","text":"Other page"})")};

  const Json request =
      AgentPlannerProtocol::cloudContext(allowed, observation, {allowed.front()}, evidence, context);
  const Json sent =
      AiDataGuard::apply(agentSharing(false), request, AiTransferKind::agent, QString()).context;

  const QStringList shown = allowedAsSent(sent);
  EXPECT_EQ(shown, QStringList({"https://shop.test/p", "https://shop.test/s?q=phone"}));
  for (const Json& file : sent.at("attached_files")) {
    EXPECT_NE(file.at("name"), "User-selected tab evidence");
  }
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const varnel::agent::AgentDecision decision = AgentPlannerProtocol::decode(
        QStringLiteral(R"({"action":"navigate","url":"%1","description":"Open"})").arg(shown[i]), allowed, {},
        {allowed.front()});
    ASSERT_TRUE(decision.action);
    EXPECT_EQ(decision.action->argument(QStringLiteral("url")), allowed[i]);
  }
}

TEST(AgentGuardedRequestTest, ThePlannersOwnFilesPassWithDocumentSharingOff) {
  varnel::agent::AgentPlanningContext context;
  context.request = QStringLiteral("Compare prices");
  context.userClarifications = {QStringLiteral("256 GB")};
  context.results = {QStringLiteral("Completed: Search")};
  const QList<Json> evidence = {
      Json::parse(R"({"url":"https://other.test/","title":"Other","text":"Other page"})")};
  const Json request = AgentPlannerProtocol::cloudContext(
      {QStringLiteral("https://other.test/")}, Json::parse(R"({"url":"https://shop.test/","text":"x"})"),
      {QStringLiteral("https://other.test/")}, evidence, context);

  const Json sent = AiDataGuard::apply(agentSharing(true), request, AiTransferKind::agent, QString()).context;

  EXPECT_EQ(sent.at("attached_files").size(), request.at("attached_files").size());
}

// An answer the user chose to send as typed reaches the planner as the user saw it, written in the
// planner's files however JSON writes it; every other answer, and the rest of the request, is redacted as
// before.
TEST(AgentGuardedRequestTest, AnAnswerSentAsTypedLeavesAsTheUserSawIt) {
  const QString asTyped = QStringLiteral("\"PIN: 560001\" is the postal one");
  varnel::agent::AgentPlanningContext context;
  context.request = QStringLiteral("Send the parcel");
  context.userClarifications = {QStringLiteral("Which postal code?\nUser answer: ") + asTyped,
                                QStringLiteral("Which code came?\nUser answer: otp: 4821 came")};
  context.sentAsTyped = {asTyped};
  const Json request = AgentPlannerProtocol::cloudContext(
      {QStringLiteral("https://shop.test/")}, Json::parse(R"({"url":"https://shop.test/","text":"x"})"),
      {QStringLiteral("https://shop.test/")}, {}, context);

  // The answers as the planner reads them in its files.
  const auto answers = [](const Json& sent) {
    QStringList texts;
    for (const Json& file : sent.at("attached_files")) {
      const QString text = foundation::toQString(file.at("content"));
      const Json content = text.startsWith(u'{') ? foundation::parseJson(text) : Json();
      if (content.is_object() && content.contains("userClarification"))
        texts << foundation::toQString(content.at("text"));
    }
    return texts;
  };
  const QStringList sent = answers(
      AiDataGuard::apply(agentSharing(true), request, AiTransferKind::agent, QString(), context.sentAsTyped)
          .context);
  EXPECT_EQ(sent, QStringList({QStringLiteral("Which postal code?\nUser answer: ") + asTyped,
                               QStringLiteral("Which code came?\nUser answer: otp=[REDACTED] came")}));
  const QStringList redacted =
      answers(AiDataGuard::apply(agentSharing(true), request, AiTransferKind::agent, QString()).context);
  EXPECT_FALSE(redacted.join(u' ').contains(QStringLiteral("560001"))) << redacted.join(u' ').toStdString();
}

}  // namespace
