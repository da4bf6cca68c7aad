#include "varnel/browser/home/home_page.h"

#include "foundation/provider_container.h"

namespace varnel::browser {

class HomePageView {};

HomePage::HomePage(foundation::ProviderContainer&, HomePageCallbacks, bool, QWidget* parent)
    : QWidget(parent), view_(std::make_unique<HomePageView>()) {
  setObjectName(QStringLiteral("home-page"));
}

HomePage::~HomePage() = default;

void HomePage::reload() {}

void HomePage::focusSearch() {}

void HomePage::showWallpaperPicker(foundation::ProviderContainer&, QWidget*) {}

}  // namespace varnel::browser
