/*
 * Saves the active tab as a PDF or a PNG screenshot and tells the user how it went. Both commands
 * copy the active tab at the start, so switching tabs during the work does not change what is
 * saved. The page can be destroyed at any co_await, so each checks its weak pointer before
 * touching members again. Failures become message text and do not leave the coroutine if they are
 * UnsupportedError or a std::exception.
 */
#include "foundation/errors.h"
#include "foundation/time.h"
#include "foundation/url.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/services/download_notifier.h"
#include "varnel/services/download_rules.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/persistent_message.h"

namespace varnel::browser {

namespace {

const QString kLoadFirst = QStringLiteral("Load a page first.");

// Internal pages and empty tabs have no web content to capture.
bool hasLoadedPage(const std::optional<BrowserTab>& tab) {
  return tab && !tab->url.isEmpty() && !BrowserState::isInternal(tab->url);
}

QString screenshotName(const QString& url) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  // An address without a host falls back to "page". Host localhost at clock value 5000 gives
  // screenshot_localhost_5000.png.
  const QString host = parsed && !parsed->host().isEmpty() ? parsed->host() : QStringLiteral("page");
  return QStringLiteral("screenshot_%1_%2.png")
      .arg(host)
      .arg(foundation::Time::now().millisecondsSinceEpoch());
}

}  // namespace

PageCapture::Services VarnelBrowser::captureServices() {
  const QPointer<VarnelBrowser> self(this);
  // The download folder is read now, once per export; the callback lets the export ask later
  // whether the page still exists.
  return {downloads_, downloadLocation_->state(), [self] { return !self.isNull(); }, {}};
}

QCoro::Task<void> VarnelBrowser::saveAsPdf() {
  const QPointer<VarnelBrowser> self(this);
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!hasLoadedPage(active)) {
    showSnack(kLoadFirst);
    co_return;
  }
  QString text;
  try {
    // Success and both failures all end in text, so there is a single place below that reports the
    // outcome.
    text = co_await PageCapture::exportPagePdf(*active, controllers_.value(active->tabId), captureServices());
  } catch (const foundation::UnsupportedError& error) {
    text = QStringLiteral("Save as PDF: ") + error.message();
  } catch (const std::exception& error) {
    text = QStringLiteral("Could not save the PDF: ") + PageCapture::describeFailure(error);
  }
  if (!self) co_return;
  // A screenshot's message stays until closed; left up, it would read as the outcome of this save.
  pageMessage_->dismiss();
  showSnack(text);
}

QCoro::Task<void> VarnelBrowser::captureScreenshot() {
  const QPointer<VarnelBrowser> self(this);
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!hasLoadedPage(active)) {
    showSnack(kLoadFirst);
    co_return;
  }
  // Filled in by the handlers and shown after them, so one check of the page covers both kinds of
  // failure.
  std::optional<QString> failure;
  try {
    const QByteArray bytes = co_await PageCapture::capturePagePng(*active, controllers_.value(active->tabId));
    if (!self) co_return;
    // The tab's private flag goes into the choice of folder here and into the save below, both
    // from the copy taken at the start.
    const QString folder =
        co_await services::DownloadRules::resolveDirectory(downloadLocation_->state(), active->isPrivate);
    if (!self) co_return;
    const auto downloads = downloads_;
    const QString id = co_await downloads->saveBlobBytes(bytes, folder, screenshotName(active->url),
                                                         active->isPrivate, QStringLiteral("image/png"));
    if (!self) co_return;
    // The name as the download list holds it: a second shot of the same millisecond gets its number.
    const std::optional<DownloadItem> saved = downloads->itemFor(id);
    const QString name = saved ? saved->fileName : screenshotName(active->url);
    const QPointer<VarnelBrowser> page(this);
    // Takes down the current short message before the lasting one with its button goes up.
    messages_->queue().dismissCurrent();
    pageMessage_->present(QStringLiteral("Screenshot saved: ") + name, QStringLiteral("Share"), [page] {
      // There is no share sheet to hand the picture to.
      if (page) page->showSnack(QStringLiteral("Sharing is not available on this platform."));
    });
    co_return;
  } catch (const foundation::UnsupportedError& error) {
    failure = QStringLiteral("Screenshot: ") + error.message();
  } catch (const std::exception& error) {
    failure = QStringLiteral("Screenshot failed: ") + PageCapture::describeFailure(error);
  }
  if (self && failure) showSnack(*failure);
}

}  // namespace varnel::browser
