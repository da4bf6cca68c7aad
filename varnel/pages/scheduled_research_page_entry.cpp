/*
 * Gives the registry a factory that builds a new scheduled research page on each call, reading the
 * store and the host resolver from the container only then.
 */
#include "varnel/pages/scheduled_research_page_entry.h"

#include "varnel/browser/page/internal_page_registry.h"
#include "varnel/pages/scheduled_research_page.h"

namespace varnel::pages {

void addScheduledResearchPage(browser::InternalPageRegistry& registry,
                              foundation::ProviderContainer& container) {
  // The factory keeps a reference to the container, so the container must outlive it.
  registry.add(browser::InternalPage::scheduledResearch,
               [&container](const browser::PageRequest&) -> QWidget* {
                 return new ScheduledResearchPage(container.read(services::browserAutomationStoreProvider),
                                                  {}, ResearchTimePickers::dialogs(),
                                                  container.read(services::hostResolverProvider));
               });
}

}  // namespace varnel::pages
