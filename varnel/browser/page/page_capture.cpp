/*
 * Turns a tab's page into bytes through the webview controller and stores such bytes through the
 * download notifier. exportPagePdf does both steps, while capturePagePng returns the image bytes
 * and leaves saving to its caller, who can pass them to saveToolBytes. Failed checks throw inside
 * the coroutines, so they reach the caller when the task is awaited; describeFailure turns them
 * into text.
 */
#include "varnel/browser/page/page_capture.h"

#include "foundation/errors.h"
#include "foundation/time.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/services/download_failures.h"
#include "varnel/services/download_notifier.h"
#include "varnel/services/download_rules.h"

namespace varnel::browser {

namespace {

const QString kEngineUnavailable = QStringLiteral("The page engine is unavailable.");

}  // namespace

QCoro::Task<QString> PageCapture::exportPagePdf(
    BrowserTab tab, std::shared_ptr<webview_windows::WebviewController> controller, Services services,
    std::optional<QString> fileName) {
  if (!NavigationPolicy::webUri(tab.url))
    throw foundation::StateError(QStringLiteral("Open a webpage before saving a PDF."));
  if (!controller) throw foundation::StateError(kEngineUnavailable);
  QByteArray bytes = co_await controller->printToPdf();
  // Runs before the file is written, so an exception thrown here ends the export with nothing
  // saved. The browser is checked after the print because it can close during that wait.
  if (services.afterCapture) services.afterCapture();
  if (services.browserAlive && !services.browserAlive())
    throw foundation::StateError(QStringLiteral("The browser is no longer available."));
  const QString name =
      fileName.value_or(QStringLiteral("page_%1.pdf").arg(foundation::Time::now().millisecondsSinceEpoch()));
  co_return co_await saveToolBytes(std::move(tab), std::move(bytes), name, QStringLiteral("application/pdf"),
                                   std::move(services));
}

QCoro::Task<QByteArray> PageCapture::capturePagePng(
    BrowserTab tab, std::shared_ptr<webview_windows::WebviewController> controller) {
  if (!NavigationPolicy::webUri(tab.url))
    throw foundation::StateError(QStringLiteral("Open a webpage before taking a screenshot."));
  if (!controller) throw foundation::StateError(kEngineUnavailable);
  co_return co_await controller->capturePng();
}

QCoro::Task<QString> PageCapture::saveToolBytes(BrowserTab tab, QByteArray bytes, QString name, QString mime,
                                                Services services) {
  const QString folder =
      co_await services::DownloadRules::resolveDirectory(services.folderSetting, tab.isPrivate);
  const QString id = co_await services.downloads->saveBlobBytes(
      std::move(bytes), folder, services::DownloadRules::sanitizeFileName(name), tab.isPrivate, mime);
  // The save gives back just an ID, so the item is looked up to confirm the outcome. A missing
  // item, one not completed and one with zero bytes all end in the error below.
  const std::optional<DownloadItem> item = services.downloads->itemFor(id);
  if (item && item->status == DownloadStatus::completed && item->bytesReceived > 0) {
    co_return QStringLiteral("Saved %1 (%2 bytes), download ID %3.")
        .arg(item->fileName, QString::number(item->bytesReceived), item->id);
  }
  throw foundation::StateError(QStringLiteral("The generated file could not be verified."));
}

QString PageCapture::describeFailure(const std::exception& failure) {
  const auto* state = dynamic_cast<const foundation::StateError*>(&failure);
  // A timeout that is also a StateError skips the prefix and is described as it is.
  if (state && !dynamic_cast<const foundation::TimeoutError*>(&failure)) {
    return services::DownloadFailures::describeError(
        foundation::UserError(QStringLiteral("Bad state: ") + state->message()));
  }
  return services::DownloadFailures::describeError(failure);
}

}  // namespace varnel::browser
