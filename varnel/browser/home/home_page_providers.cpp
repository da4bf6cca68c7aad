/*
 * Supplies the home page with a greeting and with the completion service behind its search box.
 * The service holds a callback that answers from a shared gate, and the gate looks up the
 * private-tab state and the privacy settings afresh at each call, so a later change needs no new
 * service. Disposing the provider sets a flag in that same gate, which a callback still held
 * elsewhere then sees.
 */
#include "varnel/browser/home/home_page_providers.h"

#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/services/news_feed_providers.h"
#include "varnel/services/suggestion_service.h"

#include <QRandomGenerator>

namespace varnel::browser {

namespace {

struct SuggestionGate {
  bool disposed = false;
  foundation::ProviderContainer* container = nullptr;
  std::weak_ptr<app::PrivacySettingsNotifier> privacy;

  // The order matters: container is a raw pointer, so disposed is tested first and the short
  // circuit leaves it untouched after disposal. An expired privacy notifier counts as a refusal.
  bool allows() const {
    if (disposed || container->read(services::activeTabPrivateProvider)) {
      return false;
    }
    const auto settings = privacy.lock();
    return settings && settings->state().searchSuggestionsEnabled;
  }
};

// The pointer is taken by value, so the coroutine frame keeps the gate alive until the task ends.
QCoro::Task<bool> askGate(std::shared_ptr<SuggestionGate> gate) { co_return gate->allows(); }

}  // namespace

const QStringList& homePageGreetings() {
  static const QStringList greetings = {
      QStringLiteral("How can I help you?"),
      QStringLiteral("What would you like to explore?"),
      QStringLiteral("Hello. What’s on your mind?"),
      QStringLiteral("Where will curiosity take you?"),
  };
  return greetings;
}

const foundation::Provider<QString> homePageGreetingProvider(
    QStringLiteral("homePageGreetingProvider"), [](foundation::Ref&) {
      const QStringList& greetings = homePageGreetings();
      QRandomGenerator random(QRandomGenerator::system()->generate());
      // bounded() excludes its upper end: four greetings give an index from 0 to 3.
      return greetings.at(random.bounded(static_cast<int>(greetings.size())));
    });

const foundation::Provider<services::SuggestionEndpoints> homePageSuggestionEndpointsProvider(
    QStringLiteral("homePageSuggestionEndpointsProvider"),
    [](foundation::Ref&) { return services::SuggestionEndpoints(); });

const foundation::Provider<std::shared_ptr<services::SuggestionSource>> homePageSuggestionsProvider(
    QStringLiteral("homePageSuggestionsProvider"), [](foundation::Ref& ref) {
      auto gate = std::make_shared<SuggestionGate>();
      gate->container = &ref.container();
      gate->privacy = ref.read(app::privacySettingsProvider);
      ref.onDispose([gate] { gate->disposed = true; });
      return std::shared_ptr<services::SuggestionSource>(std::make_shared<services::SearchSuggestionService>(
          [gate] { return askGate(gate); }, ref.read(homePageSuggestionEndpointsProvider)));
    });

}  // namespace varnel::browser
