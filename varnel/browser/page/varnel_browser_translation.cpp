/*
 * Translates the active tab by loading a Google Translate address into that same tab, after asking
 * for consent where it is needed. The chosen language is read first, then the page is checked,
 * consent is settled, and the tab is sent to the translated address. The browser or the tab may
 * change during each wait, so the steps look again at what they rely on before going on. The bar
 * is drawn from the remembered tab id and a visibility flag, which a started translation sets.
 */
#include "foundation/url.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/translation_bar.h"
#include "varnel_design/kit/open_dialog.h"

#include <QDebug>
#include <QMessageBox>
#include <QPushButton>

namespace varnel::browser {

namespace {

// The parent owns the dialog until the caller schedules its deletion. The caller tells the answer
// from the button's role, so the accept button has to keep AcceptRole.
QMessageBox* consentDialog(bool isPrivate, const QString& host, QWidget* parent) {
  auto* dialog = new QMessageBox(parent);
  dialog->setObjectName(QStringLiteral("translation-consent"));
  const QString title = isPrivate ? QStringLiteral("Translate this private page with Google?")
                                  : QStringLiteral("Use Google page translation?");
  dialog->setWindowTitle(title);
  dialog->setTextFormat(Qt::PlainText);
  dialog->setText(title);
  dialog->setInformativeText(
      QStringLiteral("Google Translate will receive this page URL and may fetch its public content. "
                     "Google has its own privacy and retention policy. VARNEL does not send this "
                     "website’s cookies or form values. Pages requiring sign-in may not translate.") +
      QStringLiteral("\n\n") + host + QStringLiteral("\nYou can disable this service in Privacy Center."));
  dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* accept = dialog->addButton(QStringLiteral("Translate this page"), QMessageBox::AcceptRole);
  accept->setObjectName(QStringLiteral("translation-accept"));
  dialog->setDefaultButton(accept);
  page_kit::dressAsPanel(dialog);
  return dialog;
}

}  // namespace

QCoro::Task<void> VarnelBrowser::translatePage(QString targetLang) {
  const QPointer<VarnelBrowser> self(this);
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!active || active->url.isEmpty() || BrowserState::isInternal(active->url)) {
    showSnack(QStringLiteral("Load a page first."));
    co_return;
  }
  if (!PageTranslation::validTarget(targetLang)) co_return;
  const QUrl service = container_.read(translationServiceProvider);
  const std::optional<QUrl> page = PageTranslation::pageUrlFor(active->url, service);
  if (!page) {
    showSnack(PageTranslation::kRefused);
    co_return;
  }
  const auto privacy = privacy_;
  // The wait may outlast the browser, so self is tested before a member is touched again.
  co_await privacy->ready();
  if (!self) co_return;
  // A private tab needs its own yes even when the service is already enabled: the first
  // translation in it asks, the second finds its id in privateTranslationTabs_ and does not. A
  // normal tab asks only while the setting is off.
  const bool needsConsent = !privacy->state().googleTranslationEnabled ||
                            (active->isPrivate && !privateTranslationTabs_.contains(active->tabId));
  if (needsConsent) {
    QMessageBox* dialog = consentDialog(active->isPrivate, foundation::shownHost(*page), this);
    // The dialog is a child of the browser and dies with it; the pointer is then null, which
    // counts as a no.
    const QPointer<QMessageBox> asked(dialog);
    co_await design::openDialog(dialog);
    const bool yes = asked && asked->buttonRole(asked->clickedButton()) == QMessageBox::AcceptRole;
    if (asked) asked->deleteLater();
    if (!self || !yes) co_return;
    // Consent is stored before the tab is checked again, so a yes stays in force even if the user
    // has moved on and nothing gets translated.
    PrivacySettingsChanges changes;
    changes.googleTranslationEnabled = true;
    co_await privacy->update(changes);
    if (!self) co_return;
    if (active->isPrivate) privateTranslationTabs_.insert(active->tabId);
  }
  // The user may have moved on while being asked: only the same tab on the same page is translated.
  const std::optional<BrowserTab> now = tabs_->state().activeTab();
  if (!now || now->tabId != active->tabId || now->url != active->url ||
      !privacy->state().googleTranslationEnabled)
    co_return;
  // Kept from the checked page address, because loadTabUrl is about to replace the tab's own.
  translationOriginalUrl_ = page->toString(QUrl::FullyEncoded);
  translationTabId_ = active->tabId;
  translationBarVisible_ = true;
  rebuild();
  co_await loadTabUrl(
      *now, PageTranslation::translationUrl(service, targetLang, *page).toString(QUrl::FullyEncoded));
}

QCoro::Task<void> VarnelBrowser::translateIntoChosenLanguage() {
  const QPointer<VarnelBrowser> self(this);
  // The local pointer keeps the notifier alive through the wait, whatever becomes of the browser.
  const std::shared_ptr<app::TranslateTargetNotifier> target = container_.read(app::translateTargetProvider);
  try {
    co_await target->ready();
  } catch (const std::exception& error) {
    // The holder keeps its default language when the stored one cannot be read.
    qWarning() << "The translation language could not be read:" << error.what();
  }
  if (!self) co_return;
  co_await translatePage(target->state());
}

// Both arguments are taken by value, so they stay valid while the load is awaited.
QCoro::Task<void> VarnelBrowser::loadTabUrl(BrowserTab tab, QString url) {
  TabUpdate update;
  update.url = url;
  update.isLoading = true;
  tabs_->updateTab(tab.tabId, update);
  // Without a view, the page area gives the tab one for its new address.
  if (const auto controller = controllers_.value(tab.tabId)) co_await controller->loadUrl(url);
}

void VarnelBrowser::closeTranslationBar() {
  translationBarVisible_ = false;
  rebuild();
}

// Showing another tab hides the bar without forgetting it: with the bar set for tab A, going to B
// hides it and coming back to A shows it again, until it is closed.
void VarnelBrowser::updateTranslationBar(const std::optional<BrowserTab>& active) {
  const bool shown = translationBarVisible_ && active && translationTabId_ == active->tabId;
  translationBar_->setVisible(shown);
  if (!shown) return;
  translationBar_->setTranslated(
      PageTranslation::isTranslated(active->url, container_.read(translationServiceProvider)));
  translationBar_->setTargetLabel(
      PageTranslation::targetLabel(container_.read(app::translateTargetProvider)->state()));
}

}  // namespace varnel::browser
