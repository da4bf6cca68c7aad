/*
 * Builds an app page from its registered factory, pushes it on the page stack and returns the text
 * it closes with.
 */
#include "varnel/browser/page/internal_page_registry.h"

#include "varnel_design/kit/page_stack.h"

#include <QWidget>

namespace varnel::browser {

InternalPageRegistry::InternalPageRegistry(design::PageStack* stack, ShowMessage show)
    : stack_(stack), show_(std::move(show)) {}

// Adding a page again replaces its earlier factory.
void InternalPageRegistry::add(InternalPage page, Factory factory) { factories_[page] = std::move(factory); }

QCoro::Task<std::optional<QString>> InternalPageRegistry::navigateToPage(PageRequest request) {
  const auto found = factories_.find(request.page);
  // The stack pointer turns null when the stack is destroyed; the user then gets the same message
  // as for an unregistered page.
  if (found == factories_.end() || !stack_) {
    show_(notAvailableYet(internalPageName(request.page)));
    co_return std::nullopt;
  }
  const QPointer<design::PageStack> stack = stack_;
  co_return co_await stack->push(found->second(request));
}

}  // namespace varnel::browser
