#pragma once

#include "varnel/browser/page/browser_handoffs.h"

#include <QPointer>

#include <functional>
#include <map>

class QWidget;

namespace varnel::design {
class PageStack;
}

namespace varnel::browser {

// The app's full pages by name. Each part of the app that brings a page registers how to build it;
// the others keep telling the user they are not there yet. A page is pushed on the app's page stack
// and answers the text it closes with.
class InternalPageRegistry final : public InternalPagesEntry {
 public:
  using Factory = std::function<QWidget*(const PageRequest& request)>;

  InternalPageRegistry(design::PageStack* stack, ShowMessage show);

  void add(InternalPage page, Factory factory);
  bool has(InternalPage page) const { return factories_.contains(page); }

  QCoro::Task<std::optional<QString>> navigateToPage(PageRequest request) override;

 private:
  QPointer<design::PageStack> stack_;
  ShowMessage show_;
  std::map<InternalPage, Factory> factories_;
};

}  // namespace varnel::browser
