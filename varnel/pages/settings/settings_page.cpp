/*
 * Joins the settings shell to the app's state: it keeps the selected section, builds that
 * section's content on request and gives the cards a set of callbacks. A choice in the shell
 * reaches select(), which stores the section and hands the id back; the shell then rebuilds and
 * calls buildSection(), which reads the stored section. Changes in the watched providers end in
 * the same rebuild through scheduleRefresh(). The provider container is held by reference and must
 * outlive the page.
 */
#include "varnel/pages/settings/settings_page.h"

#include "foundation/async/spawn.h"
#include "varnel/app/appearance_settings_notifier.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/pages/library_page_entries.h"
#include "varnel/pages/settings/about_section.h"
#include "varnel/pages/settings/additional_settings_content.h"
#include "varnel/pages/settings/downloads_section.h"
#include "varnel/pages/settings/everyday_sections.h"
#include "varnel/pages/settings/intelligence_section.h"
#include "varnel/pages/settings/privacy_cards.h"
#include "varnel/pages/settings/search_measurement_card.h"
#include "varnel/pages/settings/settings_shell.h"
#include "varnel_design/kit/message_bar.h"

#include <QPointer>
#include <QVBoxLayout>

namespace varnel::pages {

SettingsPage::SettingsPage(foundation::ProviderContainer& container, browser::SiteDataCommands siteData,
                           OpenPage open, std::function<void(QWidget* over)> signIn,
                           PrivacyCenterLinks privacyLinks, QWidget* parent)
    : QWidget(parent),
      container_(container),
      siteData_(std::move(siteData)),
      privacyLinks_(std::move(privacyLinks)) {
  setObjectName(QStringLiteral("settings-page"));
  setAutoFillBackground(true);
  // Cards copy these callbacks, so each one that touches the page goes through a QPointer, which
  // turns null when the page is destroyed, and does nothing from then on.
  const QPointer<SettingsPage> self(this);
  context_.container = &container_;
  context_.select = [self](const QString& id) {
    if (self) self->select(id);
  };
  context_.notice = [self](const QString& text, std::chrono::milliseconds duration) {
    if (self) self->notice(text, duration);
  };
  context_.open = std::move(open);
  if (signIn) {
    context_.signIn = [self, signIn = std::move(signIn)] {
      if (self) signIn(self);
    };
  }
  context_.push = [self](QWidget* page) {
    design::PageStack* stack = self ? design::PageStack::of(self) : nullptr;
    if (!stack) {
      // Without a page stack around the settings nothing would take over the page, so it is
      // deleted here.
      delete page;
      return;
    }
    // The coroutine gets its values as parameters because those are kept in its frame; captures
    // would live in this local lambda, which is gone once the callback returns.
    auto run = [](QPointer<design::PageStack> pages, QWidget* shown) -> QCoro::Task<> {
      co_await pages->push(shown);
    };
    foundation::spawn(run(stack, page), QStringLiteral("settings: open page"));
  };

  if (privacyLinks_.newAccountPage) {
    // Copies context_.push, so this block has to stay below its assignment; an earlier copy would
    // be an empty function, and calling that throws.
    context_.openAccount = [self, push = context_.push] {
      if (self) push(self->privacyLinks_.newAccountPage());
    };
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The shell builds its first section inside its own constructor, so context_ has to be filled by
  // now. The front category must also be the one selected_ starts with, account, or the marked
  // category and the content would differ.
  shell_ = new SettingsShell(
      settingsCategories(), settingsCategories().front().id, context_.select,
      [this](QWidget* parent) { return buildSection(parent); }, this);
  column->addWidget(shell_);
  messages_ = new design::MessageBar(this);

  const auto refresh = [self] {
    if (self) self->scheduleRefresh();
  };
  // The privacy category's cards follow the privacy settings themselves, and building them again would
  // throw away the privacy center while it works.
  watching_.push_back(container_.read(app::privacySettingsProvider)->listen([self, refresh](const auto&) {
    if (self && self->selected_ != SettingsSection::privacy) refresh();
  }));
  watching_.push_back(
      container_.read(app::searchEngineProvider)->listen([refresh](const auto&) { refresh(); }));
  watching_.push_back(
      container_.read(app::translateTargetProvider)->listen([refresh](const auto&) { refresh(); }));
  // Rows that show a chosen folder or background follow a new choice, wherever it was made.
  watching_.push_back(container_.read(app::downloadLocationProvider)->listen([self, refresh](const auto&) {
    if (self && self->selected_ == SettingsSection::downloads) refresh();
  }));
  watching_.push_back(container_.read(app::wallpaperIdProvider)->listen([self, refresh](const auto&) {
    if (self && self->selected_ == SettingsSection::appearance) refresh();
  }));
  loadBackendAddress();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::loadBackendAddress() {
  auto run = [](foundation::ProviderContainer& container, QPointer<SettingsPage> self,
                std::shared_ptr<BackendFields> fields) -> QCoro::Task<> {
    // The page may be destroyed during this wait, so self is tested before any use. The address is
    // stored in the shared fields that buildSection() hands to the intelligence section, and that
    // section is rebuilt only if it is the one showing.
    const QString origin = co_await container.future(app::backendUrlProvider);
    if (!self) co_return;
    fields->address = origin;
    if (self->selected_ == SettingsSection::intelligence) self->scheduleRefresh();
  };
  foundation::spawn(run(container_, this, backendFields_), QStringLiteral("settings: backend address"));
}

bool SettingsPage::handleBackRequest() { return shell_->handleBack(); }

void SettingsPage::select(const QString& id) {
  const SettingsCategory* category = settingsCategory(id);
  if (!category) return;
  // This has to come before setSelectedId(), which rebuilds at once and so calls buildSection()
  // with whatever selected_ holds. An unknown id has already returned and changes nothing.
  selected_ = category->section;
  shell_->setSelectedId(id);
}

void SettingsPage::scheduleRefresh() {
  // A holder may notify from inside a control's own signal; that control must outlive the signal.
  if (refreshPending_) return;
  refreshPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the rebuild, so a change reported while it runs can queue another. Three
        // notifications before the queued call runs cost one rebuild, and Qt drops the call if the
        // page is destroyed first.
        refreshPending_ = false;
        shell_->refresh();
      },
      Qt::QueuedConnection);
}

void SettingsPage::notice(const QString& text, std::chrono::milliseconds duration) {
  messages_->queue().show(text, duration);
}

QWidget* SettingsPage::buildSection(QWidget* parent) {
  switch (selected_) {
    case SettingsSection::search:
      return searchEngineCard(context_, parent);
    case SettingsSection::downloads:
      return new DownloadsSection(context_, parent);
    case SettingsSection::privacy: {
      // The shell expects one widget for a section, so the three privacy parts are stacked in a
      // common parent.
      auto* privacy = new QWidget(parent);
      auto* column = new QVBoxLayout(privacy);
      column->setContentsMargins(0, 0, 0, 0);
      column->addWidget(new PrivacyCards(context_, privacy));
      column->addWidget(new SearchMeasurementCard(context_, privacy));
      column->addWidget(new PrivacyCenterContent(
          container_,
          privacyCenterArguments(browser::PageRequest(browser::InternalPage::settings, siteData_)),
          privacyLinks_, privacy, PrivacyCenterContent::Scrolling::host));
      return privacy;
    }
    case SettingsSection::intelligence:
      return new IntelligenceSection(context_, backendFields_, parent);
    case SettingsSection::about:
      return aboutSection(context_, parent);
    default:
      // Uses the enum value as a list index, so settingsCategories() must keep the enum's order:
      // appearance has the value 2 and must be the third entry.
      return additionalSettingsContent(settingsCategories().at(static_cast<int>(selected_)).id, context_,
                                       parent);
  }
}

}  // namespace varnel::pages
