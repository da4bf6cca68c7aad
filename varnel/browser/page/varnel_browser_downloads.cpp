#include "varnel/browser/page/varnel_browser.h"

#include "foundation/errors.h"
#include "foundation/url.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/link_file_name.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/widgets/download_request_dialogs.h"
#include "varnel/browser/widgets/page_question_sheet.h"
#include "varnel/security/download_safety.h"
#include "varnel/services/download_errors.h"
#include "varnel/services/download_notifier.h"
#include "varnel_design/kit/message_bar.h"

#include <QUrl>

namespace varnel::browser {

QCoro::Task<void> VarnelBrowser::handleDownloadRequest(BrowserTab tab, QString url,
                                                       std::optional<QString> suggestedFileName) {
  const QPointer<VarnelBrowser> self(this);
  DownloadRequest request;
  request.url = url;
  request.trigger = DownloadTrigger::userAction;
  request.suggestedFileName = suggestedFileName.value_or(linkFileName(url));
  // The manager may still replace a blank or unusable name: the check and the question are about the
  // name it will really write.
  const QString fileName = services::DownloadManager::resolveFileName(request);
  request.mimeType = services::DownloadManager::detectMimeType(fileName);
  std::optional<QString> confirmedName;
  if (security::DownloadSafety::listedAsRunnable(fileName, request.mimeType)) {
    const std::optional<bool> confirmed =
        co_await DownloadRequestDialogs::confirmDangerous(this, url, fileName);
    if (!self || confirmed != true) co_return;
    confirmedName = fileName;
  }
  // The server may name the file or declare its type otherwise, and its first bytes may show a program
  // whatever the name says: a program the user was not asked about is asked about before it is written.
  request.confirmRunnable = [self, url, confirmedName](QString name) -> QCoro::Task<bool> {
    if (name == confirmedName) co_return true;
    if (!self) co_return false;
    co_return co_await DownloadRequestDialogs::confirmDangerous(self.data(), url, name) == true;
  };
  const QString folder = downloadLocation_->state();
  const bool askWhereToSave = container_.read(app::askWhereToSaveProvider)->state();
  try {
    const QString directory = co_await services::DownloadManager::resolveDirectory(folder, tab.isPrivate);
    if (!self) co_return;
    if (const auto referrer = services::DownloadManager::downloadReferrer(tab.url, url)) {
      request.headers.insert(QStringLiteral("Referer"), *referrer);
    }
    // Downloads carry no cookies or other session headers of the page, and keep none they are sent.
    request.sessionHeaders = [](const QString&) -> QCoro::Task<std::optional<DownloadHeaders>> {
      co_return DownloadHeaders{};
    };
    request.onResponseCookies = [](const QString&, const QStringList&) -> QCoro::Task<void> { co_return; };
    request.pageUrl = tab.url;
    request.isPrivate = tab.isPrivate;
    auto askLocation = [self, directory](const QString& name) -> QCoro::Task<std::optional<QString>> {
      if (!self) co_return std::nullopt;
      co_return co_await DownloadRequestDialogs::askSaveLocation(self.data(), directory, name);
    };
    co_await downloads_->startDownload(directory, std::move(request), askWhereToSave, askLocation);
  } catch (const services::DownloadCancelledByUser&) {
  } catch (const std::exception& error) {
    if (self)
      showSnack(QStringLiteral("Download failed: ") + services::DownloadManager::describeError(error));
  }
}

QCoro::Task<void> VarnelBrowser::handleBlobDownload(PageFile file, BrowserTab tab) {
  const QPointer<VarnelBrowser> self(this);
  auto stillShowing = [this, &tab] {
    const std::optional<BrowserTab> active = tabs_->state().activeTab();
    return active && active->tabId == tab.tabId && active->url == tab.url;
  };
  // One question at a time, and only after the user acted on the page: what a page posts meanwhile is
  // dropped.
  if (pageFileDialogOpen_ || !stillShowing() || file.bytes.size() > PageMessage::kMaxFileBytes) co_return;
  TabWebView* view = pageArea_->view(tab.tabId);
  if (!view || !pageFileGate_.admit(tab.tabId, tab.url)) co_return;
  const QString name = services::DownloadManager::sanitizeFileName(file.fileName);
  const std::optional<QUrl> page = foundation::parseUrl(tab.url);
  const QString host = page ? foundation::urlHost(*page) : QString();
  Question question;
  question.key = QStringLiteral("page-file-dialog");
  question.title = QStringLiteral("Save this page’s file?");
  question.text =
      name + QStringLiteral("\nSource: ") + (host.isEmpty() ? QStringLiteral("current page") : host) +
      QStringLiteral(
          "\n\nThe website supplied this file. It will be saved to your download location. No malware "
          "scan is available.");
  question.no = QStringLiteral("Cancel");
  question.yes = QStringLiteral("Save file");
  // Over the tab's page only, so the user can always close or leave the tab; leaving it answers no.
  const QPointer<PageQuestionSheet> sheet = new PageQuestionSheet(view, question);
  foundation::Subscription leave = tabs_->listen([self, sheet, stillShowing](const TabManagerState&) {
    if (self && sheet && !stillShowing()) sheet->dismiss();
  });
  pageFileDialogOpen_ = true;
  sheet->open();
  std::optional<bool> answer = co_await sheet->answer();
  if (!self) co_return;
  leave.cancel();
  // A file that can run code is kept only once the user chose "Download" on the warning every download
  // of such a file gives.
  if (answer == true && stillShowing() &&
      security::DownloadSafety::runsCode(name, file.mimeType,
                                         file.bytes.left(security::DownloadSafety::kHeadSize))) {
    answer = co_await DownloadRequestDialogs::confirmDangerous(this, tab.url, name);
    if (!self) co_return;
  }
  pageFileDialogOpen_ = false;
  if (answer != true || !stillShowing()) co_return;
  try {
    const QString directory =
        co_await services::DownloadManager::resolveDirectory(downloadLocation_->state(), tab.isPrivate);
    if (!self) co_return;
    const QString id = co_await downloads_->saveBlobBytes(std::move(file.bytes), directory, name,
                                                          tab.isPrivate, file.mimeType);
    if (!self) co_return;
    const std::optional<DownloadItem> item = downloads_->manager().itemFor(id);
    showDownloadedMessage(item ? item->fileName : name);
  } catch (const std::exception& error) {
    if (self)
      showSnack(QStringLiteral("Download failed: ") + services::DownloadManager::describeError(error));
  }
}

void VarnelBrowser::askAboutRunnableDownload(const QString& downloadId, const QString& url,
                                             const QString& fileName) {
  startPageTask(runnableDownloadWarnings_.enqueue([self = QPointer(this), downloadId, url, fileName] {
    return confirmRunnableDownload(self, downloadId, url, fileName);
  }),
                "Asking whether to keep a download that can run code");
}

QCoro::Task<void> VarnelBrowser::confirmRunnableDownload(QPointer<VarnelBrowser> self, QString downloadId,
                                                         QString url, QString fileName) {
  // Cancelled from its card meanwhile, or gone with the private session.
  if (!self || !self->downloads_->itemFor(downloadId).value_or(DownloadItem{}).awaitingChoice) co_return;
  // The card shows the file the warning names, whichever other file waits too.
  self->downloadIndicator_->setAskedAbout(downloadId);
  const std::optional<bool> answer =
      co_await DownloadRequestDialogs::confirmDangerous(self.data(), url, fileName);
  // Unanswered as the browser goes, it stays marked as waiting, and its next start cancels it.
  if (!self || self->ending_) co_return;
  self->downloadIndicator_->setAskedAbout({});
  self->engineDownloads_.choose(downloadId, answer == true);
}

QCoro::Task<bool> VarnelBrowser::allowAutomaticDownloads(QString origin, QString tabId) {
  const QPointer<VarnelBrowser> self(this);
  const auto inFront = [this, &tabId] {
    const std::optional<BrowserTab> active = tabs_->state().activeTab();
    return active && active->tabId == tabId;
  };
  if (!inFront()) co_return false;
  const std::optional<QUrl> page = foundation::parseUrl(origin);
  const QString host = page ? foundation::urlHost(*page) : QString();
  Question question;
  question.key = QStringLiteral("automatic-downloads-dialog");
  question.title = QStringLiteral("Download multiple files?");
  question.text = (host.isEmpty() ? QStringLiteral("This page") : host) +
                  QStringLiteral(" is downloading file after file without you asking. Let it download more?");
  question.no = QStringLiteral("Block");
  question.yes = QStringLiteral("Allow");
  const std::optional<bool> answer = co_await askQuestion(this, question);
  co_return self&& answer == true && inFront();
}

}  // namespace varnel::browser
