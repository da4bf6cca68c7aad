/*
 * Shows the privacy center as a page that fills its whole widget, with a titled scaffold around
 * the content. The container, arguments and links go straight on to the content, so the page
 * itself keeps nothing but a pointer to it.
 */
#include "varnel/pages/privacy_center_page.h"

#include "varnel/browser/widgets/page_kit/browser_page_scaffold.h"
#include "varnel/pages/library_glyphs.h"

#include <QVBoxLayout>

namespace varnel::pages {

PrivacyCenterPage::PrivacyCenterPage(foundation::ProviderContainer& container,
                                     PrivacyCenterArguments arguments, PrivacyCenterLinks links,
                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("privacy-center-page"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // No scrolling choice is passed, so the content scrolls its own cards.
  content_ = new PrivacyCenterContent(container, std::move(arguments), std::move(links));
  column->addWidget(new browser::BrowserPageScaffold(
      QStringLiteral("Privacy Center"), QStringLiteral("Your browser choices are saved on this device."),
      libraryIcon(LibraryGlyph::info), content_, {}, this));
}

}  // namespace varnel::pages
