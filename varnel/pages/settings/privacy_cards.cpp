/*
 * Shows the ad-block and pop-up settings as two cards and passes the user's changes to the two
 * services. Data runs in a circle: a control calls a service, the service notifies, and the
 * notification queues a rebuild that creates both cards anew from the services' state. The
 * controls therefore hold no state of their own that has to be kept in step. Editing exceptions
 * and resetting permissions go through a dialog first, in coroutines that check whether the widget
 * still exists after the wait.
 */
#include "varnel/pages/settings/privacy_cards.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/ad_block_service.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/settings/exceptions_dialog.h"
#include "varnel/pages/settings/privacy_card_rules.h"
#include "varnel/pages/settings/settings_confirm_dialog.h"
#include "varnel/pages/settings/settings_link.h"
#include "varnel/security/popup_permissions.h"
#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/tool_glyphs.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_queue.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/toggle_switch.h"

#include <QLabel>
#include <QTimeZone>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

QLabel* cardNote(const QString& text, QWidget* parent) {
  QLabel* label = browser::page_kit::plainLabel(text, 13, QFont::Normal, parent);
  label->setWordWrap(true);
  label->setContentsMargins(16, 8, 16, 8);
  browser::page_kit::setMuted(label);
  return label;
}

// A 36 by 36 button painted with the given symbol; the tooltip is its only text.
design::IconButton* iconButton(design::BrowserSymbol symbol, const QString& tooltip) {
  return new design::IconButton(
      [symbol](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(painter, symbol, box, color);
      },
      tooltip, {36, 36});
}

}  // namespace

PrivacyCards::PrivacyCards(SettingsContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      adBlock_(context_.container->read(browser::adBlockProvider)),
      popups_(context_.container->read(security::popupPermissionsProvider)) {
  setObjectName(QStringLiteral("settings-privacy-cards"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Services may notify from inside a control's own signal: rebuild on the next turn.
  const auto later = [this] {
    // Several notifications in one turn lead to a single rebuild: the first sets the flag and
    // queues the call, the others return here.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    // Queued with this widget as the target, so Qt drops the call if the widget is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
  };
  // The subscriptions are kept in a member because the callback uses this widget and must not be
  // forgotten while it is still registered.
  watching_.push_back(adBlock_->listen(later));
  watching_.push_back(popups_->listen(later));
  rebuild();
}

// Replaces both cards with new ones that show the services' current state. Controls from before
// the call no longer exist afterwards, so no pointer to one may be kept across it.
void PrivacyCards::rebuild() {
  // Cleared before the services are read, so a notification that comes during the rebuild queues
  // another one instead of being lost.
  rebuildPending_ = false;
  delete cards_;
  auto* cards = new QWidget(this);
  auto* column = new QVBoxLayout(cards);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(adBlockCard(cards));
  column->addWidget(popupCard(cards));
  layout()->addWidget(cards);
  cards_ = cards;
}

QWidget* PrivacyCards::adBlockCard(QWidget* parent) {
  auto* toggle = new design::ToggleSwitch;
  toggle->setObjectName(QStringLiteral("settings-switch-adblock"));
  toggle->setAccessibleName(QStringLiteral("Block ads and trackers"));
  // Set before the handler is connected. In the other order, building the card with ad blocking on
  // would emit toggled and send a needless configure call to the service.
  toggle->setChecked(adBlock_->enabled());
  // The handlers capture the service instead of this widget when that is all they need.
  connect(toggle, &QAbstractButton::toggled, this, [service = adBlock_](bool on) {
    foundation::spawn(service->configure({.enabled = on}), QStringLiteral("settings: ad blocking"));
  });
  auto* refresh = iconButton(design::BrowserSymbol::reload, QStringLiteral("Check filter status"));
  refresh->setObjectName(QStringLiteral("settings-adblock-refresh"));
  // Read once: the button becomes usable again through the rebuild that follows the service's next
  // notification.
  refresh->setEnabled(!adBlock_->isChecking());
  connect(refresh, &QAbstractButton::clicked, this, [service = adBlock_] {
    foundation::spawn(service->refresh(), QStringLiteral("settings: ad-block status"));
  });
  // The icon is chosen from available() as it is now and captured as a bool: a check mark when
  // true, the policy glyph otherwise.
  auto* status = new browser::SettingsRow(
      new browser::PaintedIcon(
          [verified = adBlock_->available()](QPainter& painter, const QRectF& box, const QColor& color) {
            if (verified) {
              design::paintToolGlyph(painter, design::ToolGlyph::checkCircle, box, color);
            } else {
              design::paintAccountGlyph(painter, design::AccountGlyph::policy, box, color);
            }
          },
          22),
      adBlock_->statusText(),
      PrivacyCardRules::adBlockStatusSubtitle(adBlock_->version(), adBlock_->updatedAt(),
                                              QTimeZone::systemTimeZone()),
      refresh);
  status->setObjectName(QStringLiteral("settings-adblock-status"));

  const QStringList hosts = adBlock_->allowedHosts();
  auto* exceptions = new SettingsLink(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintChromeGlyph(painter, design::ChromeGlyph::globe, box, color);
      },
      QStringLiteral("Ad-filter exceptions"),
      hosts.isEmpty() ? QStringLiteral("No exceptions") : hosts.join(QStringLiteral(", ")),
      [this] { foundation::spawn(editExceptions(), QStringLiteral("settings: ad-filter exceptions")); });
  exceptions->setObjectName(QStringLiteral("settings-adblock-exceptions"));

  QList<QWidget*> rows{
      new browser::SettingsRow(nullptr, QStringLiteral("Block ads and trackers"),
                               QStringLiteral("Filter webpage ad requests and hide supported "
                                              "banners and overlays. Reload open pages after "
                                              "changing this."),
                               toggle),
      settingsDivider(), status};
  // The update row exists only when updates are configured. During a check it stays in place,
  // disabled and with another label.
  if (adBlock_->updatesConfigured()) {
    auto* update =
        new browser::TextButton(adBlock_->isChecking() ? QStringLiteral("Checking filters…")
                                                       : QStringLiteral("Check for filter updates"));
    update->setEnabled(!adBlock_->isChecking());
    connect(update, &QAbstractButton::clicked, this, [service = adBlock_] {
      foundation::spawn(service->updateFilters(), QStringLiteral("settings: filter update"));
    });
    rows << update;
  }
  rows << settingsDivider() << exceptions
       << cardNote(QStringLiteral(
                       "Filtering applies to webpages in VARNEL. Some ads, including ads delivered inside "
                       "videos, may remain. These exceptions do not change pop-up permissions."),
                   nullptr);
  return new browser::BrowserSettingsCard(QStringLiteral("Ads & trackers"), std::nullopt, rows, parent);
}

QWidget* PrivacyCards::popupCard(QWidget* parent) {
  QList<QWidget*> rows{
      cardNote(QStringLiteral("Always show allows pop-ups for that website. Ad filtering stays "
                              "active. Clear these permissions separately from cookies."),
               nullptr)};
  // Sorted so that the rows keep their order from one rebuild to the next, whatever order the
  // service returns.
  QStringList saved = popups_->saved();
  saved.sort();
  if (saved.isEmpty()) {
    auto* none =
        new browser::SettingsRow(nullptr, QStringLiteral("No saved pop-up permissions"), {}, nullptr);
    none->setObjectName(QStringLiteral("settings-popups-none"));
    rows << none;
  }
  for (const QString& origin : saved) {
    auto* revoke = iconButton(design::BrowserSymbol::close, QStringLiteral("Revoke pop-up permission"));
    revoke->setObjectName(QStringLiteral("settings-popup-revoke"));
    // The origin is captured by value, since the loop's list is gone by the time of a click.
    connect(revoke, &QAbstractButton::clicked, this, [service = popups_, origin] {
      foundation::spawn(service->revoke(origin), QStringLiteral("settings: revoke pop-up permission"));
    });
    auto* row = new browser::SettingsRow(nullptr, origin, {}, revoke);
    row->setObjectName(QStringLiteral("settings-popup-origin"));
    rows << row;
  }
  // Offered even when no permission is listed, because the reset also covers temporary permissions
  // and the ad-filter exceptions.
  auto* reset = new browser::TextButton(QStringLiteral("Reset site permissions and exceptions"));
  reset->setObjectName(QStringLiteral("settings-reset-site-exceptions"));
  connect(reset, &QAbstractButton::clicked, this, [this] {
    foundation::spawn(resetSiteExceptions(), QStringLiteral("settings: reset site exceptions"));
  });
  rows << reset;
  return new browser::BrowserSettingsCard(QStringLiteral("Pop-ups and site exceptions"), std::nullopt, rows,
                                          parent);
}

// Opens the dialog with the current hosts and, after Save, sends the whole edited list to the
// service. The list replaces the old one, so a host deleted from the text loses its exception.
QCoro::Task<> PrivacyCards::editExceptions() {
  const foundation::async::LifetimeToken life = life_.token();
  // The dialog's parent is this widget and not the card, so a rebuild during the wait does not
  // destroy it.
  auto* dialog = new ExceptionsDialog(adBlock_->allowedHosts().join(QStringLiteral(", ")), this);
  exceptions_ = dialog;
  const int answer = co_await design::openDialog(dialog);
  // This check comes before the dialog is touched: as a child of this widget it is destroyed along
  // with it, and the local pointer would dangle.
  if (!life) co_return;
  const QString text = dialog->text();
  dialog->deleteLater();
  if (answer != QDialog::Accepted) co_return;
  const std::optional<QStringList> hosts = PrivacyCardRules::parseExceptions(text);
  // One invalid entry rejects the whole edit: the saved hosts stay as they were and the typed text
  // is discarded with the dialog. An empty text is valid and clears the list.
  if (!hosts) {
    context_.notice(kInvalidHosts, design::MessageQueue::kShort);
    co_return;
  }
  // Named, not a temporary inside the co_await: g++ 12 destroys such a temporary argument of a coroutine
  // twice, and the hosts' buffer with it.
  const browser::AdBlockSettingsChange change{.enabled = std::nullopt, .allowedHosts = *hosts};
  co_await adBlock_->configure(change);
}

// After confirmation, clears the pop-up permissions first and the ad-filter exceptions second. If
// the first step throws, the second does not run.
QCoro::Task<> PrivacyCards::resetSiteExceptions() {
  const foundation::async::LifetimeToken life = life_.token();
  auto* dialog =
      new SettingsConfirmDialog(QStringLiteral("Reset site exceptions?"),
                                QStringLiteral("Remove saved and temporary pop-up permissions and "
                                               "ad-filter exceptions. Your cookies and files stay saved."),
                                QStringLiteral("Reset"), this);
  question_ = dialog;
  const int answer = co_await design::openDialog(dialog);
  if (!life) co_return;
  dialog->deleteLater();
  if (answer != QDialog::Accepted) co_return;
  // Copied to locals because the widget may be destroyed while clear() is running. The reset then
  // still finishes, as nothing below reads a member.
  auto popups = popups_;
  auto adBlock = adBlock_;
  co_await popups->clear();
  // An empty list is a value and removes all hosts, whereas nullopt leaves the on/off switch out
  // of the change.
  const browser::AdBlockSettingsChange change{.enabled = std::nullopt, .allowedHosts = QStringList{}};
  co_await adBlock->configure(change);
}

}  // namespace varnel::pages
