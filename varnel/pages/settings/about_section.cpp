/*
 * Builds the settings section that names the product and leads to its policies, as two cards
 * stacked in one column. The first has the logo, version and motto; the second mixes links with a
 * plain row about the web engine. Links open their pages in one of two ways taken from the
 * context: the privacy policy goes through `open` as an internal page, while the other policies
 * and the licences are created here and handed to `push`.
 */
#include "varnel/pages/settings/about_section.h"

#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/browser_product_policy_page.h"
#include "varnel/pages/settings/license_page.h"
#include "varnel/pages/settings/product_policy_texts.h"
#include "varnel/pages/settings/settings_icons.h"
#include "varnel/pages/settings/settings_link.h"
#include "varnel_core/build_version.h"
#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/product_logo.h"

#include <QLabel>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

// `sections` is passed as a function, not as its result, so it is called only when the link is
// pressed. The lambda copies `push` and the title because both arrive by reference, and the press
// comes after this call has returned.
SettingsLink* policyLink(const SettingsContext& context, design::AccountGlyph icon, const QString& title,
                         const QList<PrivacyPolicySection>& (*sections)()) {
  return new SettingsLink(accountGlyph(icon), title, {}, [push = context.push, title, sections] {
    push(new BrowserProductPolicyPage(title, sections()));
  });
}

SettingsLink* openSourceLicenses(const SettingsContext& context) {
  // `push` is used twice: it opens the licence page and is also handed to that page.
  auto* link =
      new SettingsLink(accountGlyph(design::AccountGlyph::document), QStringLiteral("Open-source licenses"),
                       {}, [push = context.push] { push(new LicensePage(push)); });
  link->setObjectName(QStringLiteral("settings-open-source-licenses"));
  return link;
}

}  // namespace

QWidget* aboutSection(const SettingsContext& context, QWidget* parent) {
  // The section belongs to `parent`; with a null parent the caller has to own the returned widget.
  auto* section = new QWidget(parent);
  section->setObjectName(QStringLiteral("settings-about-section"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);

  auto* product = new QWidget;
  auto* productColumn = new QVBoxLayout(product);
  productColumn->setContentsMargins(0, 0, 0, 12);
  // The row is made without a parent; adding it to the layout makes `product` its owner.
  productColumn->addWidget(new browser::SettingsRow(new design::ProductLogo(28),
                                                    QStringLiteral("Varnel by OLVEK"),
                                                    QStringLiteral("Version ") + kBuildVersion, nullptr));
  QLabel* motto = browser::page_kit::plainLabel(
      QStringLiteral(
          "Browse. Understand. Research. Build. Debug. Act.\nA focused browser with native rendering, "
          "explicit privacy controls and cloud assistance."),
      13, QFont::Normal, product);
  // Without wrapping, the label would ask for the full width of its longest line.
  motto->setWordWrap(true);
  motto->setContentsMargins(16, 0, 16, 0);
  browser::page_kit::setMuted(motto);
  productColumn->addWidget(motto);
  column->addWidget(
      new browser::BrowserSettingsCard(QStringLiteral("Varnel"), std::nullopt, {product}, section));

  column->addWidget(new browser::BrowserSettingsCard(
      QStringLiteral("Platform capabilities"), std::nullopt,
      {new SettingsLink(accountGlyph(design::AccountGlyph::policy), QStringLiteral("Privacy Policy"), {},
                        [open = context.open] { open(browser::InternalPage::privacyPolicy); }),
       policyLink(context, design::AccountGlyph::document, QStringLiteral("Ad Filtering Policy"),
                  &adFilteringPolicy),
       policyLink(context, design::AccountGlyph::family, QStringLiteral("Family and Parent Guide"),
                  &familyParentGuide),
       new browser::SettingsRow(
           new browser::PaintedIcon(
               [](QPainter& painter, const QRectF& box, const QColor& color) {
                 design::paintChromeGlyph(painter, design::ChromeGlyph::globe, box, color);
               },
               22),
           QStringLiteral("Qt WebEngine"),
           QStringLiteral(
               "Linux: native downloads, off-the-record sessions and built-in developer tools. Mobile: "
               "WebView-supported navigation and native file actions. Web preview respects site framing "
               "restrictions."),
           nullptr),
       openSourceLicenses(context)},
      section));
  return section;
}

}  // namespace varnel::pages
