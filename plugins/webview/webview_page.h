#pragma once

#include "plugins/webview/blocked_popup_script.h"

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

namespace plugins::webview {

// A page that keeps its top-level address within the navigation rule and never opens windows itself:
// new-window requests are reported by the view and dropped. What the page writes to its console stays
// out of the program's log: it can hold the page's tokens and is the page's to show, not ours. Its errors
// are handed on, as the only report of an exception that a script run in the page's world let escape. A
// server's or proxy's question for a user name and password is declined.
class WebviewPage : public QWebEnginePage {
  Q_OBJECT

 public:
  // A page's alert, confirm or prompt, and the user's answer to it.
  struct ScriptQuestion {
    QString kind;
    QUrl origin;
    QString message;
    QString defaultText;
    // Whether the page may be left: the engine's own question, asked when the page set onbeforeunload.
    bool leaving = false;
  };
  struct ScriptAnswer {
    bool accepted = false;
    QString text;
  };
  // Answers a question before it returns, as the engine waits for it.
  using AskScriptQuestion = std::function<ScriptAnswer(const ScriptQuestion& question)>;

  explicit WebviewPage(QWebEngineProfile* profile, QObject* parent = nullptr);

  // The app shows the page's questions in its own panels; without an asker they are dismissed.
  void setScriptQuestionAsker(AskScriptQuestion ask) { ask_ = std::move(ask); }
  // While on, the page refuses to go to an address written as this machine or the user's own network
  // (foundation::isLocalHostLiteral), whether typed, followed or redirected to, before any request for
  // it goes out: a tab the agent reads with nobody watching stays on the public web. A name that only a
  // resolver maps to such an address is not known here.
  void setRefusesLocalAddresses(bool refuses) { refusesLocalAddresses_ = refuses; }
  // Lets the pages of the site of `page` open windows without the user's click or key, as far as the
  // engine goes (the app still decides what opens), while the page stays on that site: going to another
  // takes it away. Elsewhere the engine itself refuses them, so that window.open answers null from every
  // frame, even a frame's first blank document, which no script of ours reaches. An empty address allows
  // none.
  void allowPopupsFrom(const QUrl& page);
  // Goes into every frame of the page, before the page's own scripts.
  QWebEngineScript blockedPopupScript() const { return popupScript_.script(); }

 signals:
  void navigationBlocked(const QUrl& url);
  void consoleError(const QString& message);
  // A window.open the engine refused, without the user's click or key (see allowPopupsFrom).
  void popupRefused(const QUrl& url);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                const QString& sourceId) override;
  // The engine's own picker opens wherever the program was started; this one opens in the user's
  // Documents and lists the files the page accepts first. A page's save picker opens nothing and gives
  // the page no file.
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                          const QStringList& acceptedMimeTypes) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message, const QString& defaultValue,
                        QString* result) override;

 private:
  ScriptAnswer ask(const QString& kind, const QUrl& origin, const QString& message,
                   const QString& defaultText = {}, bool leaving = false);

  void allowPopupsFor(const QUrl& url);
  void letOpenWindows(bool allowed);

  AskScriptQuestion ask_;
  bool refusesLocalAddresses_ = false;
  QString popupOrigin_;
  BlockedPopupScript popupScript_;
};

}  // namespace plugins::webview
