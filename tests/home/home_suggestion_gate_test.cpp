/*
 * Checks when the home box may ask for completions, judged by what reaches a local fake HTTP
 * server. The fixture points the service's endpoints at that server, creates a tab and turns
 * suggestions on. Each test then asks with that state or changes one condition first. An empty
 * list alone would not prove silence, so the refusing tests also check that the server got no
 * request.
 */
#include "varnel/browser/home/home_page_providers.h"

#include "app_container.h"

#include "fake_http_server.h"
#include "run_task.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/tab_manager.h"

#include <gtest/gtest.h>

namespace {

using foundation::Ref;
using test::FakeReply;

// The home box's completion service asks the network only for a regular tab, with the suggestions
// switch on, while its provider lives.
class HomeSuggestionGateTest : public ::testing::Test {
 protected:
  HomeSuggestionGateTest() {
    app_.installOn(container_);
    // The addresses are built when the provider is evaluated, not here, and through this, so the
    // fixture must still exist then.
    container_.overrideWith(varnel::browser::homePageSuggestionEndpointsProvider, [this](Ref&) {
      return varnel::services::SuggestionEndpoints{server_.url("/"), server_.url("/fallback/")};
    });
    server_.route("GET", "/complete/search", FakeReply::json(R"(["q", ["first", "second"]])"));
    test::runTask(app_.tabs->createTab());
    const auto privacy = container_.read(varnel::app::privacySettingsProvider);
    test::runTask(privacy->ready());
    test::runTask(privacy->update(varnel::PrivacySettingsChanges{.searchSuggestionsEnabled = true}));
  }

  QStringList ask(const QString& query) {
    return test::runTask(
        container_.read(varnel::browser::homePageSuggestionsProvider)->getSuggestions(query));
  }

  test::AppContainer app_;
  test::FakeHttpServer server_;
  // Declared last, so it is destroyed first, while the app and server it refers to still exist.
  foundation::ProviderContainer container_;
};

TEST_F(HomeSuggestionGateTest, AsksForARegularTabWithTheSwitchOn) {
  EXPECT_EQ(ask(QStringLiteral("q")), QStringList({"first", "second"}));
  EXPECT_EQ(server_.requests().size(), 1);
}

TEST_F(HomeSuggestionGateTest, APrivateTabAsksNothing) {
  // The fixture has already created a regular tab, so the new private one must decide.
  test::runTask(app_.tabs->createTab({.isPrivate = true}));
  EXPECT_TRUE(ask(QStringLiteral("q")).isEmpty());
  EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(HomeSuggestionGateTest, TheSwitchIsReadAtEachRequest) {
  const auto privacy = container_.read(varnel::app::privacySettingsProvider);
  test::runTask(privacy->update(varnel::PrivacySettingsChanges{.searchSuggestionsEnabled = false}));
  EXPECT_TRUE(ask(QStringLiteral("q")).isEmpty());
  EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(HomeSuggestionGateTest, ADisposedServiceAsksNothing) {
  // The handle is taken before the dispose and called directly, because ask() would read the
  // provider again.
  const auto service = container_.read(varnel::browser::homePageSuggestionsProvider);
  container_.dispose(varnel::browser::homePageSuggestionsProvider);
  EXPECT_TRUE(test::runTask(service->getSuggestions(QStringLiteral("q"))).isEmpty());
  EXPECT_TRUE(server_.requests().isEmpty());
}

}  // namespace
