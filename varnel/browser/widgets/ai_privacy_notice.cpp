/*
 * Decides whether data may go to the cloud AI and records the consent that allows it. ensure()
 * waits for the privacy settings, refuses while cloud AI is off and not being turned on, asks for
 * the one missing permission in a bottom sheet, and saves the result before it answers true.
 * need(), consentChanges() and needsSave() only compute from their arguments, so the decision
 * stays apart from the asking and the saving. A wait can outlast the asking screen, so ensure()
 * holds it as a QPointer and tests it again afterwards.
 */
#include "varnel/browser/widgets/ai_privacy_notice.h"

#include "foundation/async/completion.h"
#include "foundation/async/spawn.h"
#include "foundation/time.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/widgets/ai_consent_sheet.h"
#include "varnel/pages/privacy_policy_page.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_design/theme_applier.h"
#include "varnel_platform/url_launcher.h"

#include <QPointer>

namespace varnel::browser {

namespace {

using security::AiTransferKind;

// The message bar nearest to the screen: the first one found on the way up, else a new one on its window.
void showMessage(QWidget* screen, const QString& text) {
  // Only direct children of each ancestor are looked at, so a bar that belongs to some other
  // nested widget is not taken by mistake.
  for (QWidget* at = screen; at; at = at->parentWidget()) {
    if (auto* bar = at->findChild<design::MessageBar*>(QString(), Qt::FindDirectChildrenOnly)) {
      bar->queue().show(text, design::MessageQueue::kLong);
      return;
    }
  }
  (new design::MessageBar(screen->window()))->queue().show(text, design::MessageQueue::kLong);
}

// The privacy policy over the sheet: the sheet steps aside while the page is shown and comes back,
// still unanswered, when the page closes.
QCoro::Task<> showPrivacyDetails(QPointer<QWidget> screen, QPointer<design::SheetOverlay> sheet,
                                 std::shared_ptr<platform::UrlLauncher> launcher) {
  design::PageStack* stack = screen ? design::PageStack::of(screen) : nullptr;
  if (!stack || !sheet) {
    co_return;
  }
  sheet->hide();
  co_await stack->push(new pages::PrivacyPolicyPage(std::move(launcher)));
  // The user or the window may have ended the sheet during the wait; one that is no longer open
  // must not reappear.
  if (sheet && sheet->isOpen()) {
    sheet->show();
    sheet->raise();
  }
}

// Shows the sheet and completes with the button pressed, or none when it was dismissed otherwise.
QCoro::Task<std::optional<bool>> askInSheet(QPointer<QWidget> screen, ConsentSheetTexts texts,
                                            std::shared_ptr<platform::UrlLauncher> launcher) {
  // The screen is used without a check, so the caller must pass a live one; ensure() tests it just
  // before.
  QWidget* window = screen->window();
  auto* content = new AiConsentSheet(texts);
  QPointer<design::BottomSheet> sheet = new design::BottomSheet(window, content);
  sheet->setObjectName(QStringLiteral("ai-consent-bottom-sheet"));
  // The sheet hangs off the window, outside the themed screen that asked: it takes that screen's look.
  design::adoptLook(sheet, screen);
  sheet->fitContent();
  foundation::async::Completion<std::optional<bool>> answer;
  QObject::connect(content, &AiConsentSheet::answered, sheet, [answer, sheet](bool allowed) {
    // The button's value is completed before the sheet is dismissed, so that it comes ahead of the
    // empty answer that closing reports.
    answer.complete(allowed);
    if (sheet) sheet->dismiss();
  });
  QObject::connect(sheet, &design::SheetOverlay::closed, sheet, [answer, sheet] {
    answer.complete(std::nullopt);
    if (sheet) sheet->deleteLater();
  });
  // A sheet deleted without being closed, for instance together with its window, still completes
  // the answer; otherwise ensure() would wait forever.
  QObject::connect(sheet, &QObject::destroyed, [answer] { answer.complete(std::nullopt); });
  QObject::connect(content, &AiConsentSheet::privacyDetailsRequested, sheet, [screen, sheet, launcher] {
    foundation::spawn(showPrivacyDetails(screen, QPointer<design::SheetOverlay>(sheet.data()), launcher),
                      QStringLiteral("AI notice: privacy details"));
  });
  sheet->open();
  co_return co_await answer.wait();
}

}  // namespace

ConsentNeed AiPrivacyNotice::need(const PrivacySettings& settings, const Request& request) {
  switch (request.kind) {
    case AiTransferKind::agent:
      return settings.sharePageContext ? ConsentNeed::none : ConsentNeed::pageContext;
    case AiTransferKind::selectedText:
      return settings.shareSelectedText ? ConsentNeed::none : ConsentNeed::selectedText;
    case AiTransferKind::ocr:
      // Each file is asked for by name, even with document sharing on.
      return settings.shareUploadedFiles && !request.fileName ? ConsentNeed::none : ConsentNeed::file;
    // These kinds have no switch of their own, but ensure() still requires cloud AI and a current
    // notice version for them.
    case AiTransferKind::chat:
    case AiTransferKind::search:
    case AiTransferKind::speech:
    case AiTransferKind::voice:
      break;
  }
  return ConsentNeed::none;
}

// Fills in only what this consent covers. For a file with enableCloud false that is
// shareUploadedFiles, the version and the time; the other switches stay unset in the changes.
PrivacySettingsChanges AiPrivacyNotice::consentChanges(ConsentNeed need, bool enableCloud,
                                                       const QString& now) {
  PrivacySettingsChanges changes;
  if (enableCloud) changes.cloudAiEnabled = true;
  switch (need) {
    case ConsentNeed::pageContext:
      changes.sharePageContext = true;
      break;
    case ConsentNeed::selectedText:
      changes.shareSelectedText = true;
      break;
    case ConsentNeed::file:
      changes.shareUploadedFiles = true;
      break;
    case ConsentNeed::none:
      break;
  }
  changes.aiConsentVersion = kConsentVersion;
  changes.consentUpdatedAt = now;
  return changes;
}

// A repeated transfer with its switch on and the version current writes nothing. A named file
// always yields a need, so each one is saved again with a new time.
bool AiPrivacyNotice::needsSave(const PrivacySettings& settings, ConsentNeed need, bool enableCloud) {
  return need != ConsentNeed::none || enableCloud || settings.aiConsentVersion != kConsentVersion;
}

QCoro::Task<bool> AiPrivacyNotice::ensure(QWidget* screen, foundation::ProviderContainer& container,
                                          Request request) {
  const QPointer<QWidget> asking(screen);
  const auto privacy = container.read(app::privacySettingsProvider);
  const auto launcher = container.read(platform::urlLauncherProvider);
  co_await privacy->ready();
  if (!asking) {
    co_return false;
  }
  const PrivacySettings settings = privacy->state();
  if (!settings.cloudAiEnabled && !request.enableCloud) {
    showMessage(asking, kCloudOff);
    co_return false;
  }
  const ConsentNeed missing = need(settings, request);
  if (missing != ConsentNeed::none) {
    // A consent given in an old sheet never overwrites switches changed while it was open.
    bool changed = false;
    const foundation::Subscription watching =
        privacy->listen([&changed](const PrivacySettings&) { changed = true; });
    const std::optional<bool> allowed =
        co_await askInSheet(asking, ConsentSheetTexts::forNeed(missing, request.fileName), launcher);
    // An empty answer (dismissed) differs from true just as false does, so both refuse.
    if (allowed != true || !asking || changed) {
      co_return false;
    }
  }
  if (needsSave(settings, missing, request.enableCloud)) {
    bool saved = true;
    try {
      co_await privacy->update(
          consentChanges(missing, request.enableCloud, foundation::Time::now().toUtc().toIso8601()));
    } catch (const std::exception&) {
      // A failed save refuses the transfer, even though the user agreed, because the consent is
      // not on record.
      saved = false;
    }
    if (!saved) {
      if (asking) showMessage(asking, kSaveFailed);
      co_return false;
    }
  }
  co_return static_cast<bool>(asking);
}

// Leaves the sharing switches as they are. When the current version is already recorded nothing is
// written, so the earlier consent time is kept.
QCoro::Task<void> AiPrivacyNotice::acknowledge(foundation::ProviderContainer& container) {
  const auto privacy = container.read(app::privacySettingsProvider);
  co_await privacy->ready();
  if (privacy->state().aiConsentVersion == kConsentVersion) {
    co_return;
  }
  PrivacySettingsChanges changes;
  changes.aiConsentVersion = kConsentVersion;
  changes.consentUpdatedAt = foundation::Time::now().toUtc().toIso8601();
  co_await privacy->update(changes);
}

}  // namespace varnel::browser
