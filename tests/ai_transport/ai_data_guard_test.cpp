/*
 * Checks which transfers to the cloud AI the guard refuses and what it strips from those it lets
 * through. Most tests call AiDataGuard::apply directly with a set of privacy switches, a context
 * and a transfer kind; it either throws AiPrivacyException or returns the filtered context.
 * refusal() turns that outcome into a string, so that tables of cases can compare it. The last
 * test goes through prepare and authorize on a guard object, which fetches the switches through a
 * callback.
 */
#include "varnel/security/ai_data_guard.h"

#include "run_task.h"
#include "varnel/security/ai_privacy_exception.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using varnel::PrivacySettings;
using varnel::security::AiDataGuard;
using varnel::security::AiPrivacyException;
using varnel::security::AiTransferKind;

// The smallest settings that pass the notice check. Everything else keeps its default, and the
// tests rely on those defaults leaving page context, browsing context, documents and selected text
// unshared.
PrivacySettings allowing() {
  PrivacySettings settings;
  settings.aiConsentVersion = 1;
  return settings;
}

// The guard's sentence for the transfer, or "" when it goes through.
QString refusal(const PrivacySettings& settings, AiTransferKind kind, const Json& context = Json::object()) {
  // Only a privacy refusal is turned into text. Another type of exception escapes and fails the
  // test, so it can't pass for a refusal.
  try {
    AiDataGuard::apply(settings, context, kind, QStringLiteral("question"));
  } catch (const AiPrivacyException& error) {
    return error.message();
  }
  return {};
}

// Pins the order of the checks: the cloud switch, then the notice, then the permission of the
// kind. `off` has accepted the notice and `fresh` has cloud AI on, so each of them fails exactly
// one of the first two checks.
TEST(AiDataGuard, EachKindNeedsItsSwitches) {
  PrivacySettings off = allowing();
  off.cloudAiEnabled = false;
  const PrivacySettings fresh;  // nothing stored yet: cloud AI on, notice not accepted
  PrivacySettings everything = allowing();
  everything.sharePageContext = everything.shareUploadedFiles = everything.shareSelectedText = true;
  const QString disabled = QStringLiteral("Cloud AI is disabled in Privacy Center.");
  const QString notice = QStringLiteral("Review the cloud AI notice before sending data.");
  // An empty string marks a kind that goes through with nothing shared. Agent, OCR and selected
  // text each name the permission they lack.
  const struct {
    AiTransferKind kind;
    QString withNothingShared;
  } kinds[] = {
      {AiTransferKind::agent, QStringLiteral("Browser agents need permission to share page context.")},
      {AiTransferKind::ocr, QStringLiteral("Document sharing is disabled in Privacy Center.")},
      {AiTransferKind::selectedText, QStringLiteral("Selected-text sharing is disabled in Privacy Center.")},
      {AiTransferKind::chat, QString()},
      {AiTransferKind::search, QString()},
      {AiTransferKind::speech, QString()},
      {AiTransferKind::voice, QString()},
  };
  for (const auto& c : kinds) {
    // A scoped enum can't be streamed directly, so its number identifies the failing row.
    const int kind = static_cast<int>(c.kind);
    EXPECT_EQ(refusal(off, c.kind), disabled) << kind;
    EXPECT_EQ(refusal(fresh, c.kind), notice) << kind;
    EXPECT_EQ(refusal(allowing(), c.kind), c.withNothingShared) << kind;
    EXPECT_EQ(refusal(everything, c.kind), QString()) << kind;
  }
}

TEST(AiDataGuard, WithheldKeysGoAtEveryDepthWhateverTheirSpelling) {
  // Mixes withheld keys in snake case, camel case, with a hyphen and with a capital, at the top
  // level, in an object and in an object inside a list. The last five keys look related but have
  // to survive.
  const Json context{
      {"page_content", "p"},
      {"nested", {{"tab-url", "u"}, {"Observation", {{"x", 1}}}, {"keep", "k"}}},
      {"multi_tabs", Json::array()},
      {"list", Json::array({{{"selectedTabs", 1}, {"selectedText", "s"}}})},
      {"untrusted_search_results", Json::array()},
      {"attached_files", Json::array()},
      {"trust_boundary", "t"},
      {"safety_policy", "s"},
      {"copyright_policy", "c"},
  };
  const Json kept = AiDataGuard::apply(allowing(), context, AiTransferKind::chat, QString()).context;
  // Only the withheld keys go, not what holds them: the object in the list loses both of its keys
  // and stays as {}.
  EXPECT_EQ(kept, (Json{{"nested", {{"keep", "k"}}},
                        {"list", Json::array({Json::object()})},
                        {"untrusted_search_results", Json::array()},
                        {"attached_files", Json::array()},
                        {"trust_boundary", "t"},
                        {"safety_policy", "s"},
                        {"copyright_policy", "c"}}));

  // With these three switches on, the same context keeps all its keys. The size covers only the
  // top level, so the nested tab-url is checked on its own.
  PrivacySettings sharing = allowing();
  sharing.sharePageContext = sharing.shareBrowsingContext = sharing.shareSelectedText = true;
  const Json all = AiDataGuard::apply(sharing, context, AiTransferKind::chat, QString()).context;
  EXPECT_EQ(all.size(), context.size());
  EXPECT_EQ(all["nested"]["tab-url"], "u");
}

TEST(AiDataGuard, JsonInsideTextsIsFilteredAndReencodedWhileOtherTextStays) {
  // The first text parses in spite of its leading spaces, loses selected_text and comes back in
  // compact form without them. The second lacks its closing brace, so it can't be filtered by key
  // and only the password inside it is redacted.
  const Json context{
      {"blob", R"(  {"selected_text": "secret stuff", "q": [1, 2]})"},
      {"broken", R"({"selected_text": "password: hunter2")"},
      {"plain", "just words"},
  };
  const Json result = AiDataGuard::apply(allowing(), context, AiTransferKind::chat, QString()).context;
  EXPECT_EQ(result["blob"], R"({"q":[1,2]})");
  EXPECT_EQ(result["broken"], R"({"selected_text": "password=[REDACTED]")")
      << "left as text, then redacted, its quotes kept";
  EXPECT_EQ(result["plain"], "just words");
}

TEST(AiDataGuard, AttachedFilesAreUserDocumentsUnlessThePlannerMadeThem) {
  const auto files = [](std::initializer_list<Json> items) {
    Json list = Json::array();
    for (const Json& item : items) list.push_back(item);
    return Json{{"attached_files", list}};
  };
  // Three names that pass as the planner's own, and a plain string that is no attachment object at
  // all.
  const Json plannerOnly = files({{{"name", "Browser task specification"}},
                                  {{"name", "Browser tool catalog 2"}},
                                  {{"name", "Prior action results"}},
                                  "not a map"});
  // Page context has to be shared, or the agent kind would be refused before its attachments
  // matter. Document sharing stays off, so whatever counts as a user document is refused.
  PrivacySettings agent = allowing();
  agent.sharePageContext = true;
  const QString documents = QStringLiteral("Document sharing is disabled in Privacy Center.");
  // The planner's catalog names carry a number: 2 passes above, while 0 and 01 count as user
  // documents. The planner names help only the agent kind; in a chat the same name needs document
  // sharing, and so does an attachment with no name.
  const struct {
    const char* name;
    AiTransferKind kind;
    Json context;
    QString refusal;
  } cases[] = {
      {"planner attachments", AiTransferKind::agent, plannerOnly, {}},
      {"another name", AiTransferKind::agent, files({{{"name", "invoice.pdf"}}}), documents},
      {"catalog 0", AiTransferKind::agent, files({{{"name", "Browser tool catalog 0"}}}), documents},
      {"catalog 01", AiTransferKind::agent, files({{{"name", "Browser tool catalog 01"}}}), documents},
      {"chat, no name", AiTransferKind::chat, files({Json::object()}), documents},
      {"chat, planner name", AiTransferKind::chat, files({{{"name", "Browser task specification"}}}),
       documents},
      {"tab evidence dropped first",
       AiTransferKind::agent,
       files({{{"name", "User-selected tab evidence"}}}),
       {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal(agent, c.kind, c.context), c.refusal) << c.name;
  }
  // Four items go in and three come out, because the plain string is dropped without causing a
  // refusal.
  const Json kept = AiDataGuard::apply(agent, plannerOnly, AiTransferKind::agent, QString()).context;
  EXPECT_EQ(kept["attached_files"].size(), 3u) << "items that are not maps go";
  // With browsing context shared the tab evidence stays in the list, and it still needs no
  // document permission.
  PrivacySettings browsing = agent;
  browsing.shareBrowsingContext = true;
  EXPECT_EQ(AiDataGuard::apply(browsing, files({{{"name", "User-selected tab evidence"}}}),
                               AiTransferKind::agent, QString())
                .context["attached_files"]
                .size(),
            1u);
}

TEST(AiDataGuard, NestingStopsTwelveLevelsDownAndListsAtAHundredItems) {
  // Twelve wrappers put the empty object at level 12 under the root, which is still accepted.
  // Thirteen put the text "leaf" at level 13, and even a plain value there is refused.
  Json deepest = Json::object();
  for (int level = 0; level < 12; ++level) {
    deepest = Json{{"d", deepest}};
  }
  EXPECT_EQ(refusal(allowing(), AiTransferKind::chat, deepest), QString());
  Json tooDeep = "leaf";
  for (int level = 0; level < 13; ++level) {
    tooDeep = Json{{"d", tooDeep}};
  }
  EXPECT_EQ(refusal(allowing(), AiTransferKind::chat, tooDeep),
            QStringLiteral("AI context exceeded its nesting limit."));
  // Text that holds JSON counts its own levels too.
  EXPECT_EQ(refusal(allowing(), AiTransferKind::chat, Json{{"t", tooDeep.dump()}}),
            QStringLiteral("AI context exceeded its nesting limit."));

  // Length is treated differently from depth: a list of 150 items is cut to 100 and the transfer
  // goes on, where excess nesting throws.
  Json list = Json::array();
  for (int i = 0; i < 150; ++i) list.push_back(i);
  EXPECT_EQ(
      AiDataGuard::apply(allowing(), Json{{"l", list}}, AiTransferKind::chat, QString()).context["l"].size(),
      100u);
}

TEST(AiDataGuard, PrepareReadsTheSwitchesAsStoredAtEachCall) {
  PrivacySettings current = allowing();
  // The callback captures `current` by reference, so later changes to the switches reach the same
  // guard object without building a new one.
  const AiDataGuard guard([&current]() -> QCoro::Task<PrivacySettings> { co_return current; });
  const auto prepared = test::runTask(guard.prepare(Json{{"pageUrl", "https://a.example/?token=x&q=1"}},
                                                    AiTransferKind::chat, QStringLiteral("my pin is 1234")));
  // The prompt is redacted as well as the context: the number after "pin is" is replaced, while
  // the words before it stay.
  EXPECT_EQ(prepared.prompt, QStringLiteral("my pin=[REDACTED]"));
  EXPECT_EQ(prepared.context, Json::object());
  // Once page context is shared the address is kept, but not whole: the token parameter is cut
  // from the query and q=1 remains.
  current.sharePageContext = true;
  EXPECT_EQ(test::runTask(guard.prepare(Json{{"pageUrl", "https://a.example/?token=x&q=1"}},
                                        AiTransferKind::chat, QString()))
                .context["pageUrl"],
            "https://a.example/?q=1");
  // authorize takes only the kind, so the switches can refuse a transfer without a context or
  // prompt at hand.
  current.cloudAiEnabled = false;
  EXPECT_THROW(test::runTask(guard.authorize(AiTransferKind::chat)), AiPrivacyException);
}

}  // namespace
