/*
 * Shows the signed-in account, or a guest's remaining requests, and redraws when the guest manager
 * reports a change. accountChanged() compares the session and its version with the last ones seen,
 * drops the profile if either differs and starts fetchProfile() if there is a session. That
 * coroutine keeps its result only while the session it was started for is still current. Both
 * finish by calling rebuild(), which draws from `profile_`, `profileFailed_` and the manager's
 * present state, so the members must be updated before it runs.
 */
#include "varnel/pages/settings/account_section.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/settings/settings_icons.h"
#include "varnel/pages/settings/settings_link.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_account_loader.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/tool_glyphs.h"
#include "varnel_design/kit/text_scale.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

// The account's plan as a small pill in the primary colour.
class PlanBadge : public QLabel {
 public:
  explicit PlanBadge(const QString& plan) {
    setObjectName(QStringLiteral("settings-account-plan"));
    // The plan's name comes from the loaded profile, so it is shown literally and not read as
    // markup.
    setTextFormat(Qt::PlainText);
    setText(plan);
    setFont(design::TextScale::font(this, 11, QFont::DemiBold));
    setContentsMargins(9, 3, 9, 3);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QPalette look = palette();
    look.setColor(QPalette::WindowText, browser::page_kit::primary(this));
    setPalette(look);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = browser::page_kit::primary(this);
    tint.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // The half-pixel inset keeps the smoothed edge inside the label, and a radius of half the
    // height rounds the ends fully: a label 20 high gives a pill 19 high with radius 9.5.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    // The label's own painting needs a painter on this same widget, and only one may be active at
    // a time. It comes last so the text lands on top of the tint.
    painter.end();
    QLabel::paintEvent(event);
  }
};

}  // namespace

QString AccountSection::guestAllowance(int used) {
  // A count above the limit shows 0 left, not a negative number.
  const int left = std::max(0, services::GuestManager::kGuestMessageLimit - used);
  return QStringLiteral("%1 of %2 guest AI requests left")
      .arg(left)
      .arg(services::GuestManager::kGuestMessageLimit);
}

AccountSection::AccountSection(SettingsContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      guests_(context_.container->read(services::guestManagerProvider)) {
  setObjectName(QStringLiteral("settings-account-section"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The change is handled on a later turn of the event loop, so rebuild() doesn't delete the cards
  // in the middle of the manager's notification. Qt drops the queued call if this section is
  // destroyed first.
  watching_ = guests_->listen([this] {
    QMetaObject::invokeMethod(
        this, [this] { accountChanged(); }, Qt::QueuedConnection);
  });
  hadSession_ = guests_->hasSession();
  generation_ = guests_->sessionVersion();
  if (hadSession_) foundation::spawn(fetchProfile(generation_), QStringLiteral("settings: account profile"));
  rebuild();
}

void AccountSection::accountChanged() {
  const bool session = guests_->hasSession();
  const quint64 generation = guests_->sessionVersion();
  // The version is compared too, because one account can replace another while a session exists
  // both times. A change that touches neither just redraws and keeps the profile.
  if (session != hadSession_ || generation != generation_) {
    // Another account, or none: what was fetched for the previous one no longer applies.
    hadSession_ = session;
    generation_ = generation;
    profile_.reset();
    profileFailed_ = false;
    if (session) foundation::spawn(fetchProfile(generation), QStringLiteral("settings: account profile"));
  }
  rebuild();
}

QCoro::Task<> AccountSection::fetchProfile(quint64 generation) {
  // The token and the shared pointer are taken before the wait because the section may be gone
  // when it ends; the checks below use these locals, not members.
  const foundation::async::LifetimeToken life = life_.token();
  const std::shared_ptr<services::GuestManager> guests = guests_;
  try {
    // The account page's reader: a token the service rejects is renewed and the read tried once more.
    const services::OlvekUserProfile profile = co_await services::loadOlvekAccount(guests);
    // `life` is tested before a member is touched. A fetch begun at version 4 is dropped if the
    // version is 5 by now, so one account's profile can't appear under another.
    if (!life || !guests->hasSession() || guests->sessionVersion() != generation) co_return;
    profile_ = profile;
  } catch (const std::exception& failure) {
    qWarning() << "settings: account profile not loaded:" << failure.what();
    if (!life || guests->sessionVersion() != generation) co_return;
    profileFailed_ = true;
  }
  rebuild();
}

void AccountSection::rebuild() {
  // Deleting the old cards also takes them out of the layout and ends their buttons' connections.
  delete cards_;
  auto* cards = new QWidget(this);
  auto* column = new QVBoxLayout(cards);
  column->setContentsMargins(0, 0, 0, 0);
  const bool session = guests_->hasSession();
  // A name of spaces counts as missing, so the title falls back to the general one.
  const bool named = profile_ && !profile_->displayName.trimmed().isEmpty();
  const QString title = named     ? profile_->displayName
                        : session ? QStringLiteral("Your Olvek account")
                                  : QStringLiteral("Browsing as a guest");
  const QString subtitle = profile_ && !profile_->email.isEmpty() ? profile_->email
                           : session                              ? QStringLiteral("Connected on this device")
                                     : QStringLiteral("Your browser, ready whenever you are.");
  auto* header =
      new browser::SettingsRow(new browser::PaintedIcon(
                                   [](QPainter& painter, const QRectF& box, const QColor& color) {
                                     design::paintToolGlyph(painter, design::ToolGlyph::person, box, color);
                                   },
                                   32, browser::page_kit::primary(this)),
                               title, subtitle, profile_ ? new PlanBadge(profile_->plan) : nullptr);
  header->setObjectName(QStringLiteral("settings-account-header"));

  auto* actions = new QWidget;
  auto* row = new QHBoxLayout(actions);
  row->setContentsMargins(16, 8, 16, 8);
  auto* button = new browser::FilledButton(
      session ? QStringLiteral("Manage Olvek account") : QStringLiteral("Sign in to Olvek"), actions);
  button->setObjectName(QStringLiteral("settings-account-button"));
  // `session` is fixed when the button is built, so the click does what its label says; an unset
  // handler makes it do nothing.
  connect(button, &QAbstractButton::clicked, this, [this, session] {
    if (session) {
      if (context_.openAccount) context_.openAccount();
    } else if (context_.signIn) {
      context_.signIn();
    }
  });
  row->addWidget(button);
  if (!session) {
    QLabel* allowance = browser::page_kit::plainLabel(guestAllowance(guests_->guestMessageCount()), 13,
                                                      QFont::Normal, actions);
    allowance->setObjectName(QStringLiteral("settings-guest-allowance"));
    browser::page_kit::setMuted(allowance);
    row->addWidget(allowance);
  }
  row->addStretch(1);
  QList<QWidget*> rows{header, settingsDivider(), actions};
  // One message at most is shown: a session error comes before a storage error, and both before a
  // failed profile fetch.
  const std::optional<QString> problem =
      guests_->sessionError() ? guests_->sessionError() : guests_->storageError();
  const std::optional<QString> failure =
      problem ? problem : (profileFailed_ && session ? std::optional<QString>(kProfileFailed) : std::nullopt);
  if (failure) {
    QLabel* text = browser::page_kit::plainLabel(*failure, 13, QFont::Normal, nullptr);
    text->setObjectName(QStringLiteral("settings-account-error"));
    text->setWordWrap(true);
    text->setContentsMargins(16, 0, 16, 10);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, browser::page_kit::error(this));
    text->setPalette(palette);
    rows << text;
  }
  column->addWidget(
      new browser::BrowserSettingsCard(QStringLiteral("Your profile"), std::nullopt, rows, cards));
  // This card doesn't depend on the session. Its links hold their own copy of `open`, so a press
  // doesn't reach back into this section.
  column->addWidget(new browser::BrowserSettingsCard(
      QStringLiteral("Your browsing data"), QStringLiteral("History and bookmarks are saved on this device."),
      {new SettingsLink(
           [](QPainter& painter, const QRectF& box, const QColor& color) {
             design::paintChromeGlyph(painter, design::ChromeGlyph::star, box, color);
           },
           QStringLiteral("Bookmarks"), QStringLiteral("Your saved pages, organized and easy to find"),
           [open = context_.open] { open(browser::InternalPage::bookmarks); }),
       settingsDivider(),
       new SettingsLink(settingsIcon(SettingsSection::tabs), QStringLiteral("Browsing history"),
                        QStringLiteral("Pick up where you left off"),
                        [open = context_.open] { open(browser::InternalPage::history); })},
      cards));
  layout()->addWidget(cards);
  cards_ = cards;
}

}  // namespace varnel::pages
