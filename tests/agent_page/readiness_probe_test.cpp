#include "page_script_runner.h"

#include "varnel/browser/agent/agent_readiness_probe.h"

#include <gtest/gtest.h>

namespace {

using varnel::browser::agentReadinessProbe;

// The probe's token belongs to the document: asked again it stays, and a new document gets a new one.
TEST(AgentReadinessProbeTest, TheTokenStaysForADocumentAndChangesAfterAReload) {
  test::PageScriptRunner runner;
  const QString html = QStringLiteral("<title>Ready</title><p>Some text</p>");
  runner.load(html);
  const foundation::Json first = runner.run(agentReadinessProbe(QStringLiteral("1-1")));
  EXPECT_EQ(foundation::toQString(first.at("url")), runner.url());
  EXPECT_EQ(first.at("state"), "complete");
  EXPECT_EQ(first.at("hasBody"), true);
  EXPECT_EQ(first.at("documentToken"), "1-1");
  EXPECT_EQ(runner.run(agentReadinessProbe(QStringLiteral("2-1"))).at("documentToken"), "1-1");
  // The page's own world cannot see or forge the token.
  EXPECT_EQ(
      runner.fixture().runInMainWorld(QStringLiteral("typeof document.__varnelReadinessToken")).toString(),
      QStringLiteral("undefined"));

  runner.load(html);
  EXPECT_EQ(runner.run(agentReadinessProbe(QStringLiteral("3-1"))).at("documentToken"), "3-1");
}

}  // namespace
