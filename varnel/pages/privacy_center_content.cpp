/*
 * Builds the privacy center page as a column of cards and carries out what its controls ask for.
 * The cards are thrown away and made anew by rebuild() from the settings, permissions, saved forms
 * and audit records, so widgets hold no lasting state. Most changes go through start() to run(),
 * which lets one action run at a time, disables controls while it lasts and reports failures. The
 * static coroutines take the page as a QPointer and test it after waiting, because the page can be
 * closed meanwhile. load() must finish once before the cards replace the progress ring.
 */
#include "varnel/pages/privacy_center_content.h"

#include "foundation/async/spawn.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/browsing_data_export.h"
#include "varnel/app/history_notifier.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/privacy_cleaning.h"
#include "varnel/app/privacy_data_cleaner.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/page/browser_handoffs.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/ai_privacy_notice.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/pages/confirm_dialog.h"
#include "varnel/pages/library_glyphs.h"
#include "varnel/pages/library_page_support.h"
#include "varnel/security/agent_audit_store.h"
#include "varnel/security/site_permissions.h"
#include "varnel/services/download_notifier.h"
#include "varnel/services/favicon_cache.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/varnel_api.h"
#include "varnel/storage/local_store.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_design/kit/progress_ring.h"
#include "varnel_design/kit/toggle_switch.h"
#include "varnel_platform/save_file_chooser.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

using Card = PrivacySwitch::Card;

// The row itself takes no press handler here; a row that should react to a press is wrapped in an
// ActionRow.
QWidget* plainRow(const QString& title, const QString& subtitle, QWidget* trailing = nullptr) {
  return new browser::SettingsRow(nullptr, title, subtitle, trailing, nullptr);
}

// A row that runs `onClick` when pressed, unless it is disabled.
class ActionRow : public QWidget {
 public:
  // Adding the row to the layout makes it a child of this widget, so both are destroyed together.
  // An empty `onClick` is how callers disable the row: the cursor stays normal and a press does
  // nothing.
  ActionRow(QWidget* row, std::function<void()> onClick) : onClick_(std::move(onClick)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
    if (onClick_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  // The callback may lead to rebuild(), which removes this very widget. That works because
  // rebuild() defers the deletion until this handler has returned.
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onClick_) onClick_();
  }

 private:
  // Set once at construction. A row that has to change between pressable and not pressable is
  // replaced by a new one in rebuild().
  std::function<void()> onClick_;
};

QWidget* chevron() { return new browser::PaintedIcon(libraryIcon(LibraryGlyph::expandMore), 18); }

// The callback is connected just when the button starts out enabled, so enabling the button later
// would not bring the action back; the next rebuild() makes a fresh button instead. The button is
// also the connection's context, which ends the connection with it.
QWidget* textButton(const QString& label, bool enabled, std::function<void()> onClick) {
  auto* button = new browser::TextButton(label);
  button->setEnabled(enabled);
  if (enabled && onClick) QObject::connect(button, &QAbstractButton::clicked, button, std::move(onClick));
  return button;
}

}  // namespace

PrivacyCenterContent::PrivacyCenterContent(foundation::ProviderContainer& container,
                                           PrivacyCenterArguments arguments, PrivacyCenterLinks links,
                                           QWidget* parent, Scrolling scrolling)
    : QWidget(parent),
      container_(container),
      arguments_(std::move(arguments)),
      links_(std::move(links)),
      forms_(container.read(services::browserAutomationStoreProvider)) {
  setObjectName(QStringLiteral("privacy-center"));
  auto* stack = new QStackedLayout(this);
  loading_ = new QWidget(this);
  auto* centre = new QVBoxLayout(loading_);
  centre->addWidget(new design::ProgressRing(32, 3, loading_), 0, Qt::AlignCenter);
  QWidget* cards = nullptr;
  // With Scrolling::own the page brings its own scroll area; otherwise the cards sit in a plain
  // widget and scrolling is left to the host. Both branches have to set `column_`, since the lines
  // below and rebuild() use it without a check.
  if (scrolling == Scrolling::own) {
    cards = scrollingColumn(column_, this);
  } else {
    cards = new QWidget(this);
    column_ = new QVBoxLayout(cards);
    column_->setSpacing(0);
  }
  cards->setObjectName(QStringLiteral("privacy-center-cards"));
  column_->setContentsMargins(20, 8, 20, 32);
  // The order matters: rebuild() picks index 0 for the progress ring and index 1 for the cards.
  stack->addWidget(loading_);
  stack->addWidget(cards);
  // A child of the page but in neither the stack nor the column, so a message survives both the
  // switch from ring to cards and the rebuild() that often follows it.
  messages_ = new design::MessageBar(this);

  // Captures the raw `this`, so the subscriptions that hold it must not outlive the page.
  const auto refresh = [this] { rebuild(); };
  subscriptions_.push_back(
      container_.read(app::privacySettingsProvider)->listen([refresh](const PrivacySettings&) {
        refresh();
      }));
  subscriptions_.push_back(container_.read(security::sitePermissionsProvider)->listen(refresh));
  subscriptions_.push_back(container_.read(services::guestManagerProvider)->listen(refresh));
  // Saved profiles and drafts can change from elsewhere; listening here keeps the forms card in
  // step without a new load().
  subscriptions_.push_back(forms_->listen(refresh));
  // Shows the progress ring while `loaded_` is still false; load() calls rebuild() again once it
  // has something to show.
  rebuild();
  foundation::spawn(load(this), QStringLiteral("Loading the privacy center"));
}

// Fills the values that can't be read synchronously: the retention period and the audit records.
// Besides the first load, it is awaited after the records or their retention change. In that case
// `busy_` is still set, so its rebuild() shows the new values with the controls disabled until
// run() ends.
QCoro::Task<void> PrivacyCenterContent::load(QPointer<PrivacyCenterContent> self) {
  const auto privacy = self->container_.read(app::privacySettingsProvider);
  const auto audit = self->container_.read(security::agentAuditStoreProvider);
  // The services are copied into locals before the first wait, so the steps up to the check of
  // `self` don't touch a page that may be gone.
  const std::shared_ptr<services::BrowserAutomationStore> forms = self->forms_;
  bool failed = false;
  int days = 7;
  QList<foundation::Json> records;
  try {
    co_await privacy->ready();
    co_await forms->load();
    days = co_await audit->retentionDays();
    records = co_await audit->events();
  } catch (const std::exception& error) {
    // The error is just noted here, because the page may no longer exist; the message waits until
    // `self` has been checked. As the exception stops here, an action that awaits load() doesn't
    // count as failed, and the user sees kLoadFailed, not kActionFailed.
    qWarning() << "Privacy center:" << error.what();
    failed = true;
  }
  if (!self) co_return;
  // Taken over together or not at all. If reading the events fails after the retention period was
  // read, both members keep their former values instead of mixing old and new.
  if (!failed) {
    self->retentionDays_ = days;
    self->records_ = records;
  }
  // Set after a failure too, so the page leaves the progress ring and shows the cards with the
  // values it has.
  self->loaded_ = true;
  self->rebuild();
  if (failed) self->showMessage(kLoadFailed);
}

// Wraps an action with the busy state and error report. `action` is a parameter, so it and its
// captures live in this coroutine's frame until the action ends, even if the page closes first.
QCoro::Task<void> PrivacyCenterContent::run(QPointer<PrivacyCenterContent> self, Action action) {
  // start() has made this check already, but clearChosen() comes here directly after its dialog,
  // when another action may have begun. The choice is then dropped without a message.
  if (!self || self->busy_) co_return;
  self->busy_ = true;
  self->rebuild();
  bool failed = false;
  try {
    // The call itself is inside the try as well, so an exception thrown before the action returns
    // its task is reported like one thrown while waiting.
    co_await action();
  } catch (const std::exception& error) {
    qWarning() << "Privacy center action failed:" << error.what();
    failed = true;
  }
  if (!self) co_return;
  self->busy_ = false;
  // Rereads the stored state, so a control the user moved falls back to the real setting if the
  // action failed or was declined. A switch turned on whose notice was refused shows as off again.
  self->rebuild();
  if (failed) self->showMessage(kActionFailed);
}

void PrivacyCenterContent::start(Action action, const QString& context) {
  if (busy_) return;
  // QCoro tasks begin at once, so run() has set `busy_` and rebuilt the cards before this returns.
  // A second click can't slip in between, and the clicked widget is already out of the column
  // while its signal is still being handled.
  foundation::spawn(run(this, std::move(action)), context);
}

void PrivacyCenterContent::showMessage(const QString& text) { messages_->queue().show(text); }

// Finds the table row by its label, so labels have to be unique: the first match wins and an
// unknown label does nothing. The row is copied into the action and doesn't depend on the loop
// variable.
void PrivacyCenterContent::setSwitch(const QString& label, bool on) {
  for (const PrivacySwitch& row : PrivacyCenterRules::switches()) {
    if (row.label != label) continue;
    start([self = QPointer(this), row, on] { return applySwitch(self, row, on); },
          QStringLiteral("Privacy switch"));
    return;
  }
}

// Changes one setting, with the extra steps some switches need. It returns normally when the user
// declines, so run() shows no error; the rebuild() that follows puts the switch back.
QCoro::Task<void> PrivacyCenterContent::applySwitch(QPointer<PrivacyCenterContent> self, PrivacySwitch row,
                                                    bool on) {
  foundation::ProviderContainer& container = self->container_;
  const auto privacy = container.read(app::privacySettingsProvider);
  switch (row.handling) {
    case PrivacySwitch::Handling::cloudAi:
      // Turning cloud AI on is left to the notice, through `enableCloud`; the setting is not
      // written here. Turning it off needs no question: the setting is stored first and then the
      // agent's running task is stopped.
      if (on) {
        browser::AiPrivacyNotice::Request request;
        request.enableCloud = true;
        co_await browser::AiPrivacyNotice::ensure(self.data(), container, request);
      } else {
        PrivacySettingsChanges changes;
        changes.cloudAiEnabled = false;
        co_await privacy->update(changes);
        container.read(app::agentProvider)->stopTask();
      }
      co_return;
    case PrivacySwitch::Handling::rememberChats:
      co_await privacy->update(row.change(on));
      // Saved chats are deleted after the setting is stored. If the update throws, this line isn't
      // reached and the chats stay, in line with a switch that is still on.
      if (!on) co_await container.read(app::localStoreProvider)->clearAiSessions();
      co_return;
    case PrivacySwitch::Handling::plain:
      break;
  }
  // Asks just when sharing is being turned on and the row carries a notice. Turning it off goes
  // straight to the update.
  if (on && row.sharingNotice) {
    // Named, not braced inside the awaited call: g++ 12 destroys such a temporary twice, and the notice's
    // text with it.
    const ConfirmQuestion question{QStringLiteral("privacy-sharing-dialog"),
                                   QStringLiteral("Allow optional sharing?"), *row.sharingNotice,
                                   QStringLiteral("Allow")};
    const bool allowed = co_await askToConfirm(QPointer<QWidget>(self.data()), question);
    // Closing the page counts as a refusal: without a clear yes on a page that still exists, the
    // setting is left as it was.
    if (!allowed || !self) co_return;
  }
  co_await privacy->update(row.change(on));
}

// Stores the new period and then loads again, because a shorter period or 0 can change which
// records there are to count and list.
void PrivacyCenterContent::setRetention(int days) {
  start(
      [self = QPointer(this), audit = container_.read(security::agentAuditStoreProvider),
       days]() -> QCoro::Task<void> {
        // This inner coroutine captures nothing and gets its values as parameters. Parameters are
        // copied into the coroutine's frame, whereas captures would stay in the lambda object and
        // be lost if that went first.
        return [](QPointer<PrivacyCenterContent> self, std::shared_ptr<security::AgentAuditStore> audit,
                  int days) -> QCoro::Task<void> {
          co_await audit->setRetention(days);
          if (self) co_await load(self);
        }(self, audit, days);
      },
      QStringLiteral("Safety-record retention"));
}

void PrivacyCenterContent::clearSafetyRecords() {
  start([self = QPointer(this)] { return clearRecords(self); }, QStringLiteral("Clearing safety records"));
}

QCoro::Task<void> PrivacyCenterContent::clearRecords(QPointer<PrivacyCenterContent> self) {
  // Read before the question, so that clearing needs nothing from the page afterwards.
  const auto audit = self->container_.read(security::agentAuditStoreProvider);
  const bool confirmed = co_await askToConfirm(
      QPointer<QWidget>(self.data()),
      {QStringLiteral("clear-safety-records-dialog"), QStringLiteral("Clear safety records?"),
       QStringLiteral(
           "Remove this device’s recorded agent safety metadata. New actions may create new records "
           "according to your retention setting."),
       QStringLiteral("Clear")});
  if (!confirmed || !self) co_return;
  // Once confirmed, clearing goes on even if the page closes; the check below decides just whether
  // there is still a page to load the new, shorter list into.
  co_await audit->clear();
  if (self) co_await load(self);
}

// Doesn't use start(), so the page isn't marked busy while the user is still choosing. The busy
// state begins when clearChosen() hands the selection to run().
void PrivacyCenterContent::clearBrowsingData() {
  foundation::spawn(clearChosen(this), QStringLiteral("Clearing browsing data"));
}

QCoro::Task<void> PrivacyCenterContent::clearChosen(QPointer<PrivacyCenterContent> self) {
  // The host supplies the chooser. Without one the row still answers, with a message that the
  // function isn't available.
  if (!self->links_.chooseDataToClear) {
    self->showMessage(browser::notAvailableYet(QStringLiteral("Clear browsing data")));
    co_return;
  }
  // The chooser learns what this host can clear: whether there is a regular engine, whether a site
  // storage callback was given, and a note on site storage. No selection means that nothing is
  // cleared.
  const std::optional<app::BrowsingDataSelection> selection = co_await self->links_.chooseDataToClear(
      self.data(), self->arguments_.hasRegularEngine, static_cast<bool>(self->arguments_.onClearSiteStorage),
      self->arguments_.siteStorageNote);
  if (!selection || !self) co_return;
  co_await run(self, self->cleaningAction(*selection));
}

// Collects everything the cleaner needs now, while the page surely exists. The returned action
// holds the cleaner and the selection by value and uses the page just to refresh and to show the
// result.
PrivacyCenterContent::Action PrivacyCenterContent::cleaningAction(app::BrowsingDataSelection chosen) {
  app::PrivacyCleaningParts parts;
  parts.store = container_.read(app::localStoreProvider);
  parts.history = container_.read(app::historyProvider);
  parts.downloads = container_.read(services::downloadProvider);
  parts.tabAi = container_.read(app::tabAiProvider);
  parts.tabs = container_.read(browser::tabManagerProvider);
  parts.audit = container_.read(security::agentAuditStoreProvider);
  parts.favicons = container_.read(services::faviconCacheProvider);
  parts.clearEngineData = arguments_.onClearEngineData;
  parts.clearSiteStorage = arguments_.onClearSiteStorage;
  // Runs after the safety records are cleared, so their count and list on the page are read again.
  parts.afterSafetyRecordsCleared = [self = QPointer(this)]() -> QCoro::Task<void> {
    // The caller awaits a task either way, so a closed page yields one that finishes at once
    // instead of an empty task.
    return self ? load(self) : []() -> QCoro::Task<void> { co_return; }();
  };
  const app::PrivacyDataCleaner cleaner(app::privacyCleaningOperations(parts));
  return [self = QPointer(this), cleaner, chosen] { return clearWith(self, cleaner, chosen); };
}

QCoro::Task<void> PrivacyCenterContent::clearWith(QPointer<PrivacyCenterContent> self,
                                                  app::PrivacyDataCleaner cleaner,
                                                  app::BrowsingDataSelection chosen) {
  // The outcome comes back as a result which clearedMessage() turns into text. An exception would
  // skip that message and end in run() with kActionFailed.
  const app::PrivacyClearResult result = co_await cleaner.clear(chosen);
  if (self) self->showMessage(PrivacyCenterRules::clearedMessage(result));
}

void PrivacyCenterContent::clearSiteIcons() {
  start(
      [self = QPointer(this),
       favicons = container_.read(services::faviconCacheProvider)]() -> QCoro::Task<void> {
        // Clearing the icons is synchronous, yet it goes through start() to share the busy check
        // and the error report; the empty coroutine below merely supplies the task that run()
        // awaits.
        favicons->clear();
        if (self) self->showMessage(QStringLiteral("Cached website icons cleared."));
        return []() -> QCoro::Task<void> { co_return; }();
      },
      QStringLiteral("Clearing site icons"));
}

void PrivacyCenterContent::exportData() {
  start([self = QPointer(this)] { return exportTo(self); }, QStringLiteral("Exporting browser data"));
}

// Confirms, builds the export, asks for a place and writes it. Leaving at either dialog ends the
// action silently and writes no file. An exception from any step reaches run(), so kExported
// appears just when the write has returned.
QCoro::Task<void> PrivacyCenterContent::exportTo(QPointer<PrivacyCenterContent> self) {
  const auto store = self->container_.read(app::localStoreProvider);
  const auto chooser = self->container_.read(platform::saveFileChooserProvider);
  const bool confirmed = co_await askToConfirm(
      QPointer<QWidget>(self.data()),
      {QStringLiteral("export-browser-data-dialog"), QStringLiteral("Export browser data?"),
       QStringLiteral(
           "Save regular history, bookmarks, reading-list items, recent searches and download records as "
           "a local JSON file. This file can reveal browsing activity. Credentials, cookies, private tabs, "
           "AI message contents and secure form values are excluded."),
       QStringLiteral("Choose file")});
  if (!confirmed || !self) co_return;
  // Built before the file chooser opens, so a failure to read the data shows up before the user
  // has picked a name. The file therefore holds the data as it was at this moment, not when the
  // chooser closes.
  const QByteArray bytes = co_await app::BrowsingDataExport::build(*store, foundation::Time::now().toUtc());
  if (!self) co_return;
  platform::SaveFileRequest request;
  request.title = QStringLiteral("Export regular browser data");
  request.suggestedName = app::BrowsingDataExport::kFileName;
  request.extensions = QStringList{QStringLiteral("json")};
  const std::optional<QString> path = co_await chooser->chooseSaveFile(request);
  if (!path || !self) co_return;
  app::BrowsingDataExport::write(*path, bytes);
  self->showMessage(kExported);
}

void PrivacyCenterContent::setRegion(const QString& region) {
  start(
      [privacy = container_.read(app::privacySettingsProvider), region] {
        // Names the region alone in the change request. The rights text on the region card is
        // worked out from the stored region, so it follows at the next rebuild().
        PrivacySettingsChanges changes;
        changes.region = region;
        return privacy->update(changes);
      },
      QStringLiteral("Privacy region"));
}

void PrivacyCenterContent::checkBackendProviders() {
  start([self = QPointer(this)] { return showProviders(self); }, QStringLiteral("Backend providers"));
}

// Fetches the provider list first and opens the dialog afterwards, so a failed request shows
// kActionFailed and no empty dialog.
QCoro::Task<void> PrivacyCenterContent::showProviders(QPointer<PrivacyCenterContent> self) {
  foundation::ProviderContainer& container = self->container_;
  const std::shared_ptr<services::VarnelApi> api = co_await container.future(services::varnelApiProvider);
  const foundation::Json providers = co_await api->listAiProviders();
  if (!self) co_return;
  auto* dialog = new QDialog(self);
  dialog->setObjectName(QStringLiteral("backend-providers-dialog"));
  dialog->setWindowTitle(QStringLiteral("Backend providers"));
  // Nothing keeps a pointer to the dialog; this flag makes it delete itself when Done or the
  // window's close button ends it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setMaximumWidth(420);
  auto* column = new QVBoxLayout(dialog);
  column->addWidget(
      browser::page_kit::plainLabel(QStringLiteral("Backend providers"), 18, QFont::Bold, dialog));
  // scrollingColumn() sets `list` to the layout inside the scroll area it returns.
  QVBoxLayout* list = nullptr;
  QScrollArea* scroll = scrollingColumn(list, dialog);
  // The reply comes from outside and may have another shape. Anything but an array gives an empty
  // list, and entries that aren't objects are skipped, so the title and subtitle helpers get
  // objects only.
  if (providers.is_array()) {
    for (const foundation::Json& provider : providers) {
      if (!provider.is_object()) continue;
      list->addWidget(plainRow(PrivacyCenterRules::providerTitle(provider),
                               PrivacyCenterRules::providerSubtitle(provider)));
    }
  }
  list->addStretch(1);
  column->addWidget(scroll, 1);
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  column->addWidget(buttons);
  browser::page_kit::dressAsPanel(dialog);
  // open() returns at once, unlike exec(). The action ends here and the page is no longer busy
  // while the dialog is still up.
  dialog->open();
}

// `profile` belongs to the row that was clicked, and run() replaces the rows before the question
// is answered. The action therefore carries copies of the id, the finished question and the store.
void PrivacyCenterContent::deleteProfile(const services::AutomationProfile& profile) {
  ConfirmQuestion question{
      QStringLiteral("delete-saved-profile-dialog"), QStringLiteral("Delete saved profile?"),
      QStringLiteral("Remove ") + profile.name + QStringLiteral(" from this device’s secure form storage."),
      QStringLiteral("Delete")};
  start(
      [self = QPointer(this), question, forms = forms_, id = profile.id] {
        return deleteSaved(self, question, [forms, id] { return forms->deleteProfile(id); });
      },
      QStringLiteral("Deleting a saved form profile"));
}

void PrivacyCenterContent::deleteDraft(const services::AutomationFormDraft& draft) {
  // Takes the name and id out of `draft` for the same reason as deleteProfile().
  ConfirmQuestion question{QStringLiteral("delete-saved-draft-dialog"), QStringLiteral("Delete saved draft?"),
                           QStringLiteral("Remove ") + draft.name +
                               QStringLiteral(" and its saved permitted values from this device."),
                           QStringLiteral("Delete")};
  start(
      [self = QPointer(this), question, forms = forms_, id = draft.id] {
        return deleteSaved(self, question, [forms, id] { return forms->deleteDraft(id); });
      },
      QStringLiteral("Deleting a saved form draft"));
}

// Shared by profiles and drafts. `remove` is a function, not a task, because a QCoro task would
// start deleting as soon as it was created, before the user had agreed.
QCoro::Task<void> PrivacyCenterContent::deleteSaved(QPointer<PrivacyCenterContent> self,
                                                    ConfirmQuestion question,
                                                    std::function<QCoro::Task<>()> remove) {
  const bool confirmed = co_await askToConfirm(QPointer<QWidget>(self.data()), question);
  if (!confirmed || !self) co_return;
  co_await remove();
}

// Replaces all the cards with new ones built from the present state. It runs at each change of the
// watched services, at the start and end of an action and when the record list is folded. Anything
// that has to outlast it, such as `recordsShown_`, must be kept in the page.
void PrivacyCenterContent::rebuild() {
  static_cast<QStackedLayout*>(layout())->setCurrentIndex(loaded_ ? 1 : 0);
  while (QLayoutItem* item = column_->takeAt(0)) {
    // Hidden at once: the old cards would otherwise stay on screen beside the new ones until deleted.
    if (QWidget* old = item->widget()) {
      old->hide();
      // Deferred because the call often comes from a click on one of these widgets; deleting it
      // here would destroy it in the middle of its own event handler.
      old->deleteLater();
    }
    // takeAt() hands over the layout item, which doesn't own its widget, so the two are released
    // separately.
    delete item;
  }
  if (!loaded_) return;
  column_->addWidget(buildOverviewCard());
  column_->addWidget(
      buildSwitchCard(Card::ai, QStringLiteral("AI privacy"),
                      QStringLiteral("Choose which context may leave this device. Provider retention "
                                     "and training terms are pending verification.")));
  column_->addWidget(buildSwitchCard(Card::browsing, QStringLiteral("Browsing and search"), std::nullopt));
  column_->addWidget(buildPermissionsCard());
  column_->addWidget(buildFormsCard());
  column_->addWidget(buildSafetyCard());
  column_->addWidget(buildServicesCard());
  column_->addWidget(buildRegionCard());
  column_->addWidget(buildPrivateCard());
  column_->addStretch(1);
}

QWidget* PrivacyCenterContent::switchRow(const PrivacySwitch& row) {
  auto* toggle = new design::ToggleSwitch;
  toggle->setObjectName(QStringLiteral("privacy-switch"));
  toggle->setAccessibleName(row.label);
  // Read from the stored settings, not from what the user last clicked.
  toggle->setChecked(row.value(container_.read(app::privacySettingsProvider)->state()));
  toggle->setEnabled(!busy_);
  // `clicked` comes from the user's own action and not from setChecked(), so building the row
  // never starts a change.
  connect(toggle, &QAbstractButton::clicked, this,
          [this, label = row.label](bool on) { setSwitch(label, on); });
  return plainRow(row.label, row.subtitle, toggle);
}

// `newPage` is a factory: a new page is made at each press and given to the PageStack. The stack
// is looked up at the press, when the page has its final place among the widgets. Without a stack
// or a factory the press does nothing.
QWidget* PrivacyCenterContent::pageLink(const QString& title, const QString& subtitle,
                                        const std::function<QWidget*()>& newPage) {
  return new ActionRow(plainRow(title, subtitle, chevron()), [this, newPage] {
    design::PageStack* stack = design::PageStack::of(this);
    if (stack && newPage)
      foundation::spawn(stack->push(newPage()), QStringLiteral("Page from the privacy center"));
  });
}

QWidget* PrivacyCenterContent::buildSwitchCard(Card card, const QString& title,
                                               std::optional<QString> subtitle) {
  QList<QWidget*> rows;
  // Rows keep the order of the switch table, so moving an entry there moves it on the card.
  for (const PrivacySwitch& row : PrivacyCenterRules::switches()) {
    if (row.card == card) rows.append(switchRow(row));
  }
  if (card == Card::browsing) {
    // The three actions below aren't in the switch table and belong to the browsing card alone.
    // While the page is busy each gets an empty function, which makes its ActionRow ignore
    // presses.
    rows.append(new ActionRow(
        plainRow(QStringLiteral("Clear browsing data"),
                 QStringLiteral("Choose categories. Downloaded files are separate from history."), chevron()),
        busy_ ? std::function<void()>() : [this] { clearBrowsingData(); }));
    rows.append(new ActionRow(
        plainRow(QStringLiteral("Clear cached website icons"), QString()),
        busy_ ? std::function<void()>() : [this] { clearSiteIcons(); }));
    rows.append(new ActionRow(
        plainRow(QStringLiteral("Export regular browser data"),
                 QStringLiteral("A local file; excludes credentials, private tabs and secure form values.")),
        busy_ ? std::function<void()>() : [this] { exportData(); }));
  }
  return new browser::BrowserSettingsCard(title, std::move(subtitle), rows);
}

QWidget* PrivacyCenterContent::buildOverviewCard() {
  QWidget* policy = pageLink(QStringLiteral("Privacy Policy"), QStringLiteral("Pending final legal review"),
                             links_.newPolicyPage);
  return new browser::BrowserSettingsCard(
      QStringLiteral("Privacy Center"), QStringLiteral("Your browser choices are saved on this device."),
      {policy,
       plainRow(QStringLiteral("Browser sync is not available"),
                QStringLiteral(
                    "Signing in connects your AI account. History, bookmarks and saved browser data remain "
                    "local.")),
       plainRow(QStringLiteral("Optional search usage measurement"),
                QStringLiteral(
                    "Search counts are off by default and can be enabled or deleted in Settings → Privacy "
                    "and security. Search text, page URLs, private tabs and Family browsing are excluded. "
                    "Account/guest counters and safety records have separate purposes."))});
}

QWidget* PrivacyCenterContent::buildPermissionsCard() {
  const auto permissions = container_.read(security::sitePermissionsProvider);
  QList<QWidget*> rows;
  if (permissions->grants().isEmpty()) {
    rows.append(plainRow(QStringLiteral("No recorded permission grants in this session"), QString()));
  }
  for (const security::SitePermissionGrant& grant : permissions->grants()) {
    // Revoking is done by the host. Without its callback the button is still shown but disabled,
    // and textButton() connects nothing.
    const bool usable = !busy_ && static_cast<bool>(arguments_.onRevokeSitePermission);
    rows.append(plainRow(
        grant.origin, grant.name, textButton(QStringLiteral("Revoke"), usable, [this, grant] {
          start(
              [self = QPointer(this), revoke = arguments_.onRevokeSitePermission,
               grant]() -> QCoro::Task<void> {
                // The callback and the grant are copied into the coroutine, since the list of
                // grants may change while the revocation runs.
                return [](QPointer<PrivacyCenterContent> self,
                          std::function<QCoro::Task<void>(security::SitePermissionGrant)> revoke,
                          security::SitePermissionGrant grant) -> QCoro::Task<void> {
                  co_await revoke(grant);
                  if (self) self->showMessage(QStringLiteral("Permission revoked. Affected pages reloaded."));
                }(self, revoke, grant);
              },
              QStringLiteral("Revoking a site permission"));
        })));
  }
  // Only the displayed text is altered: a key "a|b" reads "a • b", while allowAsking() gets the
  // key as stored. This button calls the permissions object directly, without start(), and the
  // page follows through its subscription.
  for (const QString& key : permissions->blocked()) {
    rows.append(plainRow(QString(key).replace(u'|', QStringLiteral(" • ")),
                         QStringLiteral("Blocked for this session"),
                         textButton(QStringLiteral("Allow asking"), !busy_,
                                    [permissions, key] { permissions->allowAsking(key); })));
  }
  rows.append(
      plainRow(QStringLiteral("Unsupported requests are denied"),
               QStringLiteral("Camera and location support varies by platform. Ordinary browsing does not "
                              "require these permissions.")));
  return new browser::BrowserSettingsCard(
      QStringLiteral("Site permissions"),
      QStringLiteral(
          "Permissions are granted once for the active page. Revoking reloads affected pages to stop "
          "access."),
      rows);
}

QWidget* PrivacyCenterContent::buildFormsCard() {
  const services::AutomationRecords<services::AutomationProfile> profiles = forms_->profiles();
  const services::AutomationRecords<services::AutomationFormDraft> drafts = forms_->drafts();
  QList<QWidget*> rows;
  // A load error is shown as the first row and hides nothing; records that are available are still
  // listed below it.
  if (const std::optional<QString> error = forms_->privateLoadError())
    rows.append(plainRow(*error, QString()));
  if (profiles.isEmpty() && drafts.isEmpty()) {
    rows.append(plainRow(QStringLiteral("No saved form profiles or drafts"), QString()));
  }
  // The tooltip doubles as the accessible name, because the button has just an icon.
  const auto deleteButton = [this](const QString& tooltip, std::function<void()> onClick) {
    auto* button = new design::IconButton(libraryIcon(LibraryGlyph::trash), tooltip, QSize(40, 40));
    button->setAccessibleName(tooltip);
    button->setEnabled(!busy_);
    connect(button, &QAbstractButton::clicked, this, std::move(onClick));
    return button;
  };
  // The click handler copies the record's handle, since the loop variable is gone by the time the
  // user clicks.
  for (const services::AutomationRef<services::AutomationProfile>& profile : profiles) {
    QWidget* row = plainRow(
        profile->name, PrivacyCenterRules::profileSubtitle(*profile),
        deleteButton(QStringLiteral("Delete saved profile"), [this, profile] { deleteProfile(*profile); }));
    row->setObjectName(QStringLiteral("privacy-saved-profile"));
    rows.append(row);
  }
  for (const services::AutomationRef<services::AutomationFormDraft>& draft : drafts) {
    QWidget* row =
        plainRow(draft->name, PrivacyCenterRules::draftSubtitle(*draft),
                 deleteButton(QStringLiteral("Delete saved draft"), [this, draft] { deleteDraft(*draft); }));
    row->setObjectName(QStringLiteral("privacy-saved-draft"));
    rows.append(row);
  }
  rows.append(pageLink(QStringLiteral("Password vault"),
                       QStringLiteral("Manual save, show and copy. Passwords are not sent to AI."),
                       links_.newVaultPage));
  return new browser::BrowserSettingsCard(
      QStringLiteral("Saved form details"),
      QStringLiteral("Profiles and drafts use platform secure storage. AI receives no saved field values."),
      rows);
}

QWidget* PrivacyCenterContent::buildSafetyCard() {
  auto* retention = new QComboBox;
  retention->setObjectName(QStringLiteral("privacy-retention"));
  // The number of days is stored as item data, with 0 for off, so the texts can change without
  // touching the logic.
  retention->addItem(QStringLiteral("Off — delete existing records"), 0);
  retention->addItem(QStringLiteral("7 days"), 7);
  retention->addItem(QStringLiteral("30 days"), 30);
  // Looks up the entry by days: 7 gives index 1. A period that isn't offered, such as 14, gives
  // -1, and the box then shows no choice instead of a wrong one.
  retention->setCurrentIndex(retention->findData(retentionDays_));
  retention->setEnabled(!busy_);
  // `activated` is emitted for a choice by the user and not by setCurrentIndex(). Picking index 2
  // reads 30 from the item data and calls setRetention(30).
  connect(retention, &QComboBox::activated, this,
          [this, retention](int index) { setRetention(retention->itemData(index).toInt()); });
  QList<QWidget*> rows = {
      plainRow(
          QStringLiteral("Review consequential actions"),
          QStringLiteral("A website or model cannot grant approval. Filling a form does not submit it. Cart "
                         "additions use the requested website and product.")),
      plainRow(QStringLiteral("Local safety-record retention"), QString(), retention),
      plainRow(QStringLiteral("%1 local safety records").arg(records_.size()),
               QStringLiteral("Metadata only: no prompts, page text, URLs, arguments or credentials."),
               textButton(QStringLiteral("Clear"), !busy_ && !records_.isEmpty(),
                          [this] { clearSafetyRecords(); })),
  };
  if (!records_.isEmpty()) {
    auto* expander = new ActionRow(
        plainRow(QStringLiteral("View recent records"), QString(),
                 new browser::PaintedIcon(
                     libraryIcon(recordsShown_ ? LibraryGlyph::expandLess : LibraryGlyph::expandMore), 18)),
        [this] {
          // Changes just how the page looks, so it needs no start() and works while another action
          // is running.
          recordsShown_ = !recordsShown_;
          rebuild();
        });
    expander->setObjectName(QStringLiteral("privacy-view-records"));
    rows.append(expander);
  }
  // `recordsShown_` isn't reset when the records are cleared, so both conditions are tested. If
  // records come back later, the list is open again.
  if (recordsShown_ && !records_.isEmpty()) {
    for (const foundation::Json& record : PrivacyCenterRules::newestRecords(records_)) {
      QWidget* row =
          plainRow(PrivacyCenterRules::recordTitle(record), PrivacyCenterRules::recordSubtitle(record));
      row->setObjectName(QStringLiteral("privacy-safety-record"));
      rows.append(row);
    }
  }
  return new browser::BrowserSettingsCard(
      QStringLiteral("Agent permissions and safety records"),
      QStringLiteral(
          "Agents have no cookie, password-vault, OTP, arbitrary file-upload, purchase or form-submission "
          "tool."),
      rows);
}

QWidget* PrivacyCenterContent::buildServicesCard() {
  const PrivacySettings settings = container_.read(app::privacySettingsProvider)->state();
  const QList<PrivacySwitch>& switches = PrivacyCenterRules::switches();
  QList<QWidget*> rows;
  // This card picks its two switches by position: the last two entries of the table, so indices 6
  // and 7 if there were eight. The table must have at least two entries, and adding one at its end
  // changes what appears here.
  rows.append(switchRow(switches[switches.size() - 2]));
  rows.append(
      plainRow(QStringLiteral("OLVEK Cloud"),
               settings.cloudAiEnabled
                   ? QStringLiteral("AI enabled; search/authentication have their own data flows.")
                   : QStringLiteral("AI disabled. Ordinary search and authentication can still contact "
                                    "services.")));
  rows.append(switchRow(switches.last()));
  // Pressable just while the backend is enabled and no action is running; otherwise the empty
  // function makes the row inert.
  auto* providers = new ActionRow(
      plainRow(QStringLiteral("Check enabled backend providers"),
               QStringLiteral("Reads the actual configured provider state; no API keys are displayed.")),
      settings.backendEnabled && !busy_ ? std::function<void()>([this] { checkBackendProviders(); })
                                        : std::function<void()>());
  providers->setObjectName(QStringLiteral("privacy-backend-providers"));
  rows.append(providers);
  // The session affects the title alone; both titles open the same account page. The guest
  // manager's subscription brings the row up to date after signing in or out.
  const bool signedIn = container_.read(services::guestManagerProvider)->hasSession();
  rows.append(pageLink(
      signedIn ? QStringLiteral("Manage OLVEK account and sign-out") : QStringLiteral("OLVEK account"),
      QString(), links_.newAccountPage));
  rows.append(
      plainRow(QStringLiteral("Account deletion: release workflow pending"),
               QStringLiteral("Sign-out removes this app’s session. It does not close an account or delete "
                              "cloud-provider data.")));
  return new browser::BrowserSettingsCard(QStringLiteral("Connected services and account"), std::nullopt,
                                          rows);
}

QWidget* PrivacyCenterContent::buildRegionCard() {
  const QString region = container_.read(app::privacySettingsProvider)->state().region;
  auto* regions = new QComboBox;
  regions->setObjectName(QStringLiteral("privacy-region"));
  for (const QString& value : PrivacyCenterRules::regions()) {
    // The item data is the value that gets stored, while the empty region is merely labelled "Not
    // selected". Choosing that entry stores the empty value again.
    regions->addItem(value.isEmpty() ? QStringLiteral("Not selected") : value, value);
  }
  // Searches the data, not the labels, so the empty region is found too. A stored region that is
  // no longer in the list gives -1 and leaves the box without a choice.
  regions->setCurrentIndex(regions->findData(region));
  regions->setEnabled(!busy_);
  connect(regions, &QComboBox::activated, this,
          [this, regions](int index) { setRegion(regions->itemData(index).toString()); });
  return new browser::BrowserSettingsCard(
      QStringLiteral("Region and privacy rights"),
      QStringLiteral("Optional broad region. No precise location is accessed."),
      {plainRow(QStringLiteral("Your region"), QString(), regions),
       plainRow(PrivacyCenterRules::rightsTitle(region), PrivacyCenterRules::rightsText(region)),
       plainRow(
           QStringLiteral("Privacy request contact pending verification"),
           QStringLiteral("Required monitored contacts, formal appointments and applicable launch-market "
                          "procedures must be finalized before release."))});
}

// Fixed text that depends on no setting. The label must wrap, or its single long line would set
// the width of the whole card.
QWidget* PrivacyCenterContent::buildPrivateCard() {
  QLabel* text = browser::page_kit::plainLabel(
      QStringLiteral(
          "Private tabs are excluded from regular history, restoration and saved conversations. Linux uses "
          "Qt WebEngine off-the-record storage. Mobile cookie isolation remains subject to capability "
          "verification before release. Saved bookmarks and downloaded files can persist. Websites and "
          "network providers can still observe traffic."),
      13.5, QFont::Normal, nullptr);
  text->setWordWrap(true);
  text->setContentsMargins(16, 12, 16, 12);
  return new browser::BrowserSettingsCard(QStringLiteral("Private browsing"), std::nullopt, {text});
}

}  // namespace varnel::pages
