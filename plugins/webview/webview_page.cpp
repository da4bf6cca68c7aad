#include "plugins/webview/webview_page.h"

#include "engine/page_dialogs.h"
#include "foundation/host_address.h"
#include "foundation/url.h"
#include "plugins/webview/navigation_rule.h"
#include "plugins/webview/upload_picker.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace plugins::webview {

WebviewPage::WebviewPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  QWebEngineSettings* page = settings();
  page->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  page->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  page->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  page->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  connect(this, &QWebEnginePage::urlChanged, this, &WebviewPage::allowPopupsFor);
  // The browser asks for no user name or password: a challenge left as the engine hands it over goes out
  // answered with empty ones, which the engine then sends to the site unasked. A null answer declines it,
  // and the page shows the server's refusal.
  connect(this, &QWebEnginePage::authenticationRequired, this,
          [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
  connect(
      this, &QWebEnginePage::proxyAuthenticationRequired, this,
      [](const QUrl&, QAuthenticator* authenticator, const QString&) { *authenticator = QAuthenticator(); });
  // A load that ends without a page of its own (no content, a download) leaves the page as it was.
  connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& loading) {
    if (loading.status() != QWebEngineLoadingInfo::LoadStartedStatus) allowPopupsFor(url());
  });
}

void WebviewPage::allowPopupsFrom(const QUrl& page) {
  popupOrigin_ = foundation::urlOrigin(page).value_or(QString());
  allowPopupsFor(url());
}

void WebviewPage::allowPopupsFor(const QUrl& url) {
  const bool allowed = !popupOrigin_.isEmpty() && foundation::urlOrigin(url) == popupOrigin_;
  if (!allowed) popupOrigin_.clear();
  letOpenWindows(allowed);
}

// The engine hands every change of a setting on to the page's renderers: the pages of sites that never
// open windows change nothing.
void WebviewPage::letOpenWindows(bool allowed) {
  if (settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows) == allowed) return;
  settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, allowed);
}

bool WebviewPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  if (!isMainFrame) {
    return true;
  }
  const bool refused = !isAllowedTopLevelUrl(url) ||
                       (refusesLocalAddresses_ && foundation::isLocalHostLiteral(foundation::urlHost(url)));
  if (!refused) {
    // Until the next page comes, the one leaving opens windows as that one may.
    if (foundation::urlOrigin(url) != popupOrigin_) letOpenWindows(false);
    return true;
  }
  emit navigationBlocked(url);
  return false;
}

QWebEnginePage* WebviewPage::createWindow(WebWindowType) { return nullptr; }

void WebviewPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                           const QString&) {
  if (const std::optional<QUrl> refused = popupScript_.readLine(message, url())) {
    emit popupRefused(*refused);
    return;
  }
  if (level == ErrorMessageLevel) {
    emit consoleError(message);
  }
}

QStringList WebviewPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                     const QStringList& acceptedMimeTypes) {
  // The engine empties or makes whatever file a save picker answers, before the page writes a byte, and
  // pages get no write access to the user's files: the page hears that no file was chosen.
  if (mode == FileSelectSave) return {};
  const QString previous = oldFiles.isEmpty() ? QString() : oldFiles.first();
  const QString folder = previous.isEmpty() ? uploadStartFolder() : QFileInfo(previous).absolutePath();
  QFileDialog dialog(QWebEngineView::forPage(this), QString(), folder);
  dialog.setObjectName(QStringLiteral("page-file-picker"));
  // The desktop's own picker is a window of another toolkit, which the app's guard cannot see into.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (mode == FileSelectUploadFolder) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog.setFileMode(mode == FileSelectOpenMultiple ? QFileDialog::ExistingFiles
                                                      : QFileDialog::ExistingFile);
    dialog.setNameFilters(uploadNameFilters(acceptedMimeTypes));
  }
  // The page opens it at a moment of its choosing, as the user types or clicks at the page: the app's guard
  // keeps those keys and clicks from choosing a file.
  if (!engine::PageDialogs::instance().guard(&dialog)) return {};
  // The engine asks for the files and waits for them, so the picker runs to its end here.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

WebviewPage::ScriptAnswer WebviewPage::ask(const QString& kind, const QUrl& origin, const QString& message,
                                           const QString& defaultText, bool leaving) {
  return ask_ ? ask_({kind, origin, message, defaultText, leaving}) : ScriptAnswer{};
}

namespace {

// The engine asks whether to leave a page that set onbeforeunload as a confirm with this text of its own.
bool isLeaveQuestion(const QString& message) {
  return message == QCoreApplication::translate(
                        "QWebEnginePage",
                        "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

}  // namespace

void WebviewPage::javaScriptAlert(const QUrl& securityOrigin, const QString& message) {
  ask(QStringLiteral("alert"), securityOrigin, message);
}

bool WebviewPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& message) {
  return ask(QStringLiteral("confirm"), securityOrigin, message, {}, isLeaveQuestion(message)).accepted;
}

bool WebviewPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                                   const QString& defaultValue, QString* result) {
  const ScriptAnswer answer = ask(QStringLiteral("prompt"), securityOrigin, message, defaultValue);
  if (answer.accepted && result) *result = answer.text;
  return answer.accepted;
}

}  // namespace plugins::webview
