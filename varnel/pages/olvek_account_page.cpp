/*
 * Shows the account as a list that rebuild() makes afresh from the session, `loaded_`, `busy_` and
 * `status_`. Actions change that state first and then rebuild, and the guest manager's
 * notifications rebuild too. Loading, sign-in and sign-out are static coroutines: they hold the
 * page through a QPointer and check it after each wait, as the page may be closed meanwhile.
 * `generation_` makes sure that only the latest load is shown.
 */
#include "varnel/pages/olvek_account_page.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/page_kit/browser_page_scaffold.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/pages/library_glyphs.h"
#include "varnel/pages/library_page_support.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_account_loader.h"
#include "varnel/services/olvek_auth_exception.h"
#include "varnel_design/kit/progress_ring.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

QWidget* detailRow(LibraryGlyph glyph, const QString& title, const QString& value) {
  return new browser::SettingsRow(new browser::PaintedIcon(libraryIcon(glyph), 20), title, value, nullptr);
}

// Adapts a library glyph to the painter callback that buttons take; the glyph is captured by
// value, so the callback can outlive this call.
browser::ButtonGlyph buttonGlyph(LibraryGlyph glyph) {
  return [glyph](QPainter& painter, const QRectF& box, const QColor& color) {
    paintLibraryGlyph(painter, glyph, box, color);
  };
}

}  // namespace

OlvekAccountPage::OlvekAccountPage(std::shared_ptr<services::GuestManager> guests, SignIn signIn,
                                   QWidget* parent)
    : QWidget(parent), guests_(std::move(guests)), signIn_(std::move(signIn)) {
  setObjectName(QStringLiteral("olvek-account-page"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Sets `list_`, which rebuild() empties and fills, so this has to come before the subscription
  // and the first load.
  QScrollArea* scroll = scrollingColumn(list_, this);
  list_->setContentsMargins(20, 8, 20, 24);
  list_->setSpacing(12);
  column->addWidget(new browser::BrowserPageScaffold(
      QStringLiteral("OLVEK account"), QStringLiteral("Your identity and plan across OLVEK."),
      libraryIcon(LibraryGlyph::accountCircle), scroll, {}, this));
  subscription_ = guests_->listen([this] { rebuild(); });
  loadProfile();
}

// Clearing `loaded_` before rebuild() brings up the progress ring if there is a session. Without
// one the load still runs, but rebuild() offers sign-in whatever the load brings.
void OlvekAccountPage::loadProfile() {
  loaded_.reset();
  // Makes any load still under way outdated before the new one starts.
  const int generation = ++generation_;
  rebuild();
  foundation::spawn(load(this, guests_, generation), QStringLiteral("Loading the Olvek account"));
}

// Collects the outcome in a local Loaded, touching the page only after the wait. Failures become
// text: an OlvekAuthException brings its own message, any other std::exception gives kUnavailable.
QCoro::Task<void> OlvekAccountPage::load(QPointer<OlvekAccountPage> self,
                                         std::shared_ptr<services::GuestManager> guests, int generation) {
  Loaded loaded;
  try {
    loaded.profile = co_await services::loadOlvekAccount(guests);
  } catch (const services::OlvekAuthException& error) {
    loaded.failure = error.message();
  } catch (const std::exception&) {
    loaded.failure = kUnavailable;
  }
  // Drops a result that comes too late. If load 1 is still waiting when a sign-in starts load 2,
  // `generation_` is 2 and the answer to load 1 is ignored.
  if (!self || self->generation_ != generation) co_return;
  self->loaded_ = std::move(loaded);
  self->rebuild();
}

void OlvekAccountPage::signIn() {
  foundation::spawn(runSignIn(this, signIn_), QStringLiteral("Olvek sign-in"));
}

// Works on its own copy of the callback, so destroying the page during the dialog does not destroy
// the function being awaited. With no callback set, or a sign-in that did not succeed, nothing
// changes.
QCoro::Task<void> OlvekAccountPage::runSignIn(QPointer<OlvekAccountPage> self, SignIn signIn) {
  bool signedIn = false;
  if (signIn) {
    signedIn = co_await signIn(self.data());
  }
  if (!signedIn || !self) co_return;
  // An earlier sign-out message no longer holds once signed in.
  self->status_.reset();
  self->loadProfile();
}

void OlvekAccountPage::signOut() {
  if (busy_) return;
  foundation::spawn(runSignOut(this, guests_), QStringLiteral("Olvek sign-out"));
}

// QCoro starts a task at once, so the part before the first wait runs inside signOut(): `self` is
// still there, and `busy_` is set before a second click can arrive.
QCoro::Task<void> OlvekAccountPage::runSignOut(QPointer<OlvekAccountPage> self,
                                               std::shared_ptr<services::GuestManager> guests) {
  self->busy_ = true;
  self->status_.reset();
  self->rebuild();
  QString message = QStringLiteral("Signed out of OLVEK on this device.");
  try {
    co_await guests->signOut();
  } catch (const std::exception&) {
    // A failure changes only the wording; `busy_` is cleared and the list rebuilt just the same.
    message = QStringLiteral("Signed out of this app. OLVEK could not confirm the server sign-out.");
  }
  if (!self) co_return;
  self->busy_ = false;
  self->status_ = message;
  self->rebuild();
}

// Draws the whole list from the current state, with the status line on top whether or not there is
// a session, so the sign-out message stays visible above the sign-in button.
void OlvekAccountPage::rebuild() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    // Deleted later, not here, because a click on Retry leads into this loop while that very
    // button is still sending its signal. The stretch at the end has no widget, only the layout
    // item to free.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  QWidget* inner = list_->parentWidget();
  if (status_) {
    QLabel* status = browser::page_kit::plainLabel(*status_, 14, QFont::Normal, inner);
    status->setObjectName(QStringLiteral("olvek-account-status"));
    status->setWordWrap(true);
    list_->addWidget(status);
  }
  if (guests_->hasSession()) {
    if (!loaded_) {
      list_->addWidget(new design::ProgressRing(28, 3, inner), 0, Qt::AlignHCenter);
    } else if (loaded_->profile) {
      const services::OlvekUserProfile& profile = *loaded_->profile;
      list_->addWidget(new browser::BrowserSettingsCard(
          QStringLiteral("Account details"), std::nullopt,
          {detailRow(LibraryGlyph::mail, QStringLiteral("Email"),
                     profile.email.isEmpty() ? QStringLiteral("Not provided") : profile.email),
           detailRow(LibraryGlyph::premium, QStringLiteral("Plan"), profile.plan)},
          inner));
    } else {
      // Neither loading nor a profile: the failure text is shown with a way to load again.
      auto* retry = new browser::TextButton(QStringLiteral("Retry"), inner);
      retry->setObjectName(QStringLiteral("olvek-account-retry"));
      retry->setGlyph(buttonGlyph(LibraryGlyph::refresh));
      connect(retry, &QAbstractButton::clicked, this, &OlvekAccountPage::loadProfile);
      list_->addWidget(new browser::BrowserSettingsCard(
          QStringLiteral("Account unavailable"), std::nullopt,
          {new browser::SettingsRow(nullptr, loaded_->failure, QString(), retry, nullptr)}, inner));
    }
    auto* out = new browser::TextButton(
        busy_ ? QStringLiteral("Signing out…") : QStringLiteral("Sign out of OLVEK"), inner);
    out->setObjectName(QStringLiteral("olvek-account-sign-out"));
    out->setGlyph(buttonGlyph(LibraryGlyph::logout));
    out->setEnabled(!busy_);
    connect(out, &QAbstractButton::clicked, this, &OlvekAccountPage::signOut);
    list_->addWidget(out, 0, Qt::AlignLeft);
  } else {
    const QString reason =
        guests_->sessionError().value_or(QStringLiteral("Sign in to connect your OLVEK account."));
    QLabel* text = browser::page_kit::plainLabel(reason, 14, QFont::Normal, inner);
    text->setObjectName(QStringLiteral("olvek-account-reason"));
    text->setWordWrap(true);
    list_->addWidget(text);
    auto* in = new browser::FilledButton(QStringLiteral("Sign in to OLVEK"), inner);
    in->setObjectName(QStringLiteral("olvek-account-sign-in"));
    in->setLeadingGlyph(buttonGlyph(LibraryGlyph::login));
    // Stays disabled while a sign-out is still running, even if the session has already ended.
    in->setEnabled(!busy_);
    connect(in, &QAbstractButton::clicked, this, &OlvekAccountPage::signIn);
    list_->addWidget(in, 0, Qt::AlignLeft);
  }
  list_->addStretch(1);
}

// Walks the layout, so replaced widgets that still await deletion are not counted. Within one
// entry all labels come before all buttons: the failure card gives its title and text first, then
// "Retry".
QStringList OlvekAccountPage::shownTexts() const {
  QStringList texts;
  for (int i = 0; i < list_->count(); ++i) {
    QWidget* widget = list_->itemAt(i)->widget();
    if (!widget) continue;
    if (auto* label = qobject_cast<QLabel*>(widget)) texts.append(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts.append(button->text());
    for (QLabel* label : widget->findChildren<QLabel*>()) texts.append(label->text());
    for (QAbstractButton* button : widget->findChildren<QAbstractButton*>()) texts.append(button->text());
  }
  return texts;
}

}  // namespace varnel::pages
