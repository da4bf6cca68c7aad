/*
 * Lists the packages from the license registry as links under a header. The constructor shows a
 * loading label and starts an asynchronous read; when the entries arrive, showPackages() replaces
 * the label with a card of rows. Clicking a row builds a text page and hands it to the push
 * callback, which is responsible for showing it.
 */
#include "varnel/pages/settings/license_page.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/pages/settings/license_text_page.h"
#include "varnel/pages/settings/settings_link.h"
#include "varnel_design/icons/account_glyphs.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::pages {

LicensePage::LicensePage(std::function<void(QWidget* page)> push, QWidget* parent)
    : QWidget(parent), push_(std::move(push)) {
  setObjectName(QStringLiteral("settings-license-page"));
  setAutoFillBackground(true);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(new browser::VarnelPageHeader(QStringLiteral("Open-source licenses"), {}, this));
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget(scroll);
  list_ = new QVBoxLayout(body);
  list_->setContentsMargins(20, 16, 20, 24);
  loading_ = browser::page_kit::plainLabel(QStringLiteral("Loading licenses…"), 14, QFont::Normal, body);
  browser::page_kit::setMuted(loading_);
  list_->addWidget(loading_);
  // The stretch takes up the spare height, keeping the label, and later the card, at the top.
  list_->addStretch(1);
  scroll->setWidget(body);
  page->addWidget(scroll, 1);

  // Captures nothing on purpose: the lambda object dies with the constructor, while the coroutine
  // goes on. Its parameter is copied into the coroutine frame, and the QPointer turns null if the
  // page is destroyed before the entries arrive.
  auto load = [](QPointer<LicensePage> self) -> QCoro::Task<> {
    const std::vector<app::LicenseEntry> entries = co_await app::LicenseRegistry::instance().entries();
    if (self) self->showPackages(app::LicenseRegistry::packages(entries));
  };
  foundation::spawn(load(this), QStringLiteral("settings: licences"));
}

// Runs once, from the loader. A second call would insert another card above the first.
void LicensePage::showPackages(QList<app::LicensePackage> packages) {
  packages_ = std::move(packages);
  // Deleting the label also takes it out of the layout, so only the stretch remains and index 0
  // below is above it.
  delete loading_;
  loading_ = nullptr;
  QList<QWidget*> rows;
  for (const app::LicensePackage& package : std::as_const(packages_)) {
    const int count = static_cast<int>(package.texts.size());
    // Each link keeps its own copy of the package. The count gives "1 license" for one text and "3
    // licenses" for three.
    auto* row = new SettingsLink(
        [](QPainter& painter, const QRectF& box, const QColor& color) {
          design::paintAccountGlyph(painter, design::AccountGlyph::document, box, color);
        },
        package.name, count == 1 ? QStringLiteral("1 license") : QStringLiteral("%1 licenses").arg(count),
        [this, package] { push_(new LicenseTextPage(package)); });
    row->setObjectName(QStringLiteral("settings-license-package"));
    // A divider goes before each row but the first, so three packages give five widgets.
    if (!rows.isEmpty()) rows << settingsDivider();
    rows << row;
  }
  list_->insertWidget(0, new browser::BrowserSettingsCard(QStringLiteral("Packages"), std::nullopt, rows));
  // Also set when the registry has no packages: it means the loading is over, not that there are
  // rows.
  loaded_ = true;
}

}  // namespace varnel::pages
