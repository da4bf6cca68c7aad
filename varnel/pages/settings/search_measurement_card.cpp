/*
 * Shows the switch for sharing search counts and, where the service is configured, its status and
 * a delete button. The card is never patched in place: a change from the service, the privacy
 * settings or the busy flag queues a rebuild that reads the current state afresh. Both actions are
 * coroutines that ask where needed, mark the card busy, store the setting and then call the
 * service. They copy what they need before waiting, because the card may be destroyed meanwhile.
 */
#include "varnel/pages/settings/search_measurement_card.h"

#include "foundation/async/spawn.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/pages/settings/settings_icons.h"
#include "varnel/services/search_measurement_provider.h"
#include "varnel/services/search_measurement_service.h"
#include "varnel_design/kit/message_queue.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/toggle_switch.h"

#include <QDebug>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

// This is what the user agrees to in setSharing, so it has to cover whatever the service sends.
const QString kOptInText = QStringLiteral(
    "Help VARNEL measure search usage and prepare distribution reports. The service receives activity "
    "dates, search counts, selected engine, Android or Linux, app version and your optional selected "
    "country. A random installation identifier lets the service count active installs and lets you "
    "delete your shared records. It is separate from your account.\n\n"
    "Search text, page addresses, browsing history and private or Family browsing are excluded. The "
    "server sees ordinary network metadata. You can turn this off or delete shared measurement data "
    "here.");

}  // namespace

SearchMeasurementCard::SearchMeasurementCard(SettingsContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      service_(context_.container->read(services::searchMeasurementProvider)) {
  setObjectName(QStringLiteral("settings-search-measurement"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  watching_.push_back(service_->listenStatus([this](const QString&) { rebuildLater(); }));
  watching_.push_back(context_.container->read(app::privacySettingsProvider)->listen([this](const auto&) {
    rebuildLater();
  }));
  // The pending erasure is known once the service has read its state.
  auto loaded = [](QPointer<SearchMeasurementCard> self,
                   std::shared_ptr<services::SearchMeasurementService> service) -> QCoro::Task<> {
    // The card and the service come in as parameters, not captures: captures live in the lambda
    // object, which is gone once the constructor returns, while parameters are kept in the
    // coroutine frame.
    co_await service->ready();
    if (self) self->rebuildLater();
  };
  foundation::spawn(loaded(this, service_), QStringLiteral("settings: measurement state"));
  rebuild();
}

// Folds several changes into one rebuild: if setBusy and a status change both arrive before the
// event loop runs, the second call finds the flag set and returns. Since the card is the context
// object, Qt drops the queued call if the card is destroyed first.
void SearchMeasurementCard::rebuildLater() {
  // Holders notify from inside a control's own signal: that control must outlive the signal.
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QMetaObject::invokeMethod(
      this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void SearchMeasurementCard::rebuild() {
  rebuildPending_ = false;
  // Null on the first call, where delete does nothing. Later it destroys the old switch and button
  // at once, which is why change handlers go through rebuildLater.
  delete card_;
  const bool configured = service_->configured();
  const bool pending = service_->erasurePending();

  auto* share = new design::ToggleSwitch;
  share->setObjectName(QStringLiteral("settings-switch-search-measurement"));
  share->setAccessibleName(QStringLiteral("Share search usage counts"));
  // Set before toggled is connected; otherwise showing a stored "on" would start setSharing and
  // open the question.
  share->setChecked(context_.container->read(app::privacySettingsProvider)->state().searchMeasurementEnabled);
  share->setEnabled(!busy_ && configured && !pending);
  connect(share, &QAbstractButton::toggled, this, [this](bool on) {
    foundation::spawn(setSharing(on), QStringLiteral("settings: search measurement"));
  });
  QList<QWidget*> rows{new browser::SettingsRow(
      nullptr, QStringLiteral("Share search usage counts"),
      configured ? QStringLiteral("Excludes search text, browsing history, private tabs and Family browsing.")
                 : QStringLiteral("The measurement service is not configured in this build."),
      share)};
  if (configured) {
    auto* status = new browser::SettingsRow(
        new browser::PaintedIcon(settingsIcon(SettingsSection::search), 22), service_->status(),
        QStringLiteral("Country comes from your optional region setting. Unknown regions stay unspecified."),
        nullptr);
    status->setObjectName(QStringLiteral("settings-measurement-status"));
    auto* erase = new browser::TextButton(QStringLiteral("Delete shared measurement data"));
    erase->setObjectName(QStringLiteral("settings-measurement-delete"));
    // Depends on the busy flag alone, so deletion can be requested again while an erasure is
    // pending, when the switch is disabled.
    erase->setEnabled(!busy_);
    connect(erase, &QAbstractButton::clicked, this,
            [this] { foundation::spawn(deleteShared(), QStringLiteral("settings: measurement erasure")); });
    rows << status << erase;
  }
  auto* card = new browser::BrowserSettingsCard(
      QStringLiteral("Search usage measurement"),
      QStringLiteral("Optional usage counts for VARNEL distribution reports. Off by default."), rows, this);
  layout()->addWidget(card);
  card_ = card;
}

// The flag changes at once, but the controls follow only when the queued rebuild runs.
void SearchMeasurementCard::setBusy(bool busy) {
  busy_ = busy;
  rebuildLater();
}

// False means either that the user declined or that the card was destroyed while the dialog was
// open. Callers that go on to use the card check their own token to tell the two apart.
QCoro::Task<bool> SearchMeasurementCard::ask(const QString& title, const QString& text,
                                             const QString& confirm) {
  const foundation::async::LifetimeToken life = life_.token();
  auto* dialog = new SettingsConfirmDialog(title, text, confirm, this);
  question_ = dialog;
  const int answer = co_await design::openDialog(dialog);
  if (!life) co_return false;
  dialog->deleteLater();
  co_return answer == QDialog::Accepted;
}

// Turning sharing on needs a yes first; turning it off goes straight to the save.
QCoro::Task<> SearchMeasurementCard::setSharing(bool on) {
  const foundation::async::LifetimeToken life = life_.token();
  const QString title = QStringLiteral("Share search usage counts?");
  const QString allow = QStringLiteral("Allow counts");
  if (on) {
    const bool allowed = co_await ask(title, kOptInText, allow);
    if (!allowed) {
      // The switch goes back to the stored value.
      if (life) rebuildLater();
      co_return;
    }
  }
  if (!life) co_return;
  setBusy(true);
  // From here on the work uses these copies, so the save and its failure notice go through even if
  // the card is destroyed during an await.
  const SettingsContext context = context_;
  const auto privacy = context.container->read(app::privacySettingsProvider);
  const auto service = service_;
  try {
    PrivacySettingsChanges sharing;
    sharing.searchMeasurementEnabled = on;
    co_await privacy->update(sharing);
    co_await service->contextChanged();
  } catch (const std::exception& failure) {
    qWarning() << "settings: measurement preference not saved:" << failure.what();
    context.notice(kNotSaved, design::MessageQueue::kLong);
  }
  // Besides clearing the flag, this queues a rebuild, so the switch again shows the value held by
  // the settings.
  if (life) setBusy(false);
}

QCoro::Task<> SearchMeasurementCard::deleteShared() {
  const foundation::async::LifetimeToken life = life_.token();
  const QString title = QStringLiteral("Delete shared measurement data?");
  const QString text = QStringLiteral(
      "Turn off sharing and ask the measurement service to erase this installation and its event records. "
      "Previously exported reports are separate copies.");
  const QString erase = QStringLiteral("Delete shared data");
  const bool confirmedErase = co_await ask(title, text, erase);
  if (!confirmedErase) {
    co_return;
  }
  if (!life) co_return;
  setBusy(true);
  const SettingsContext context = context_;
  const auto privacy = context.container->read(app::privacySettingsProvider);
  const auto service = service_;
  // Becomes true only when the service returns true. A false result and an exception both lead to
  // kNotConfirmed.
  bool confirmed = false;
  try {
    PrivacySettingsChanges off;
    off.searchMeasurementEnabled = false;
    // Sharing goes off before erasure is requested. If this update throws, no request is made; if
    // the request fails, nothing here turns sharing back on.
    co_await privacy->update(off);
    confirmed = co_await service->deleteSharedData();
  } catch (const std::exception& failure) {
    qWarning() << "settings: measurement erasure not confirmed:" << failure.what();
  }
  // Unlike the failure notice in setSharing, the outcome is not announced once the card is gone.
  if (!life) co_return;
  setBusy(false);
  context.notice(confirmed ? kDeleted : kNotConfirmed, design::MessageQueue::kShort);
}

}  // namespace varnel::pages
