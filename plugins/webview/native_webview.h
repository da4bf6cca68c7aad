#pragma once

#include "engine/encodable_value.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "plugins/webview/automatic_download_gate.h"
#include "plugins/webview/download_paths.h"
#include "plugins/webview/failed_load_history.h"
#include "plugins/webview/full_screen_window.h"
#include "plugins/webview/moved_view_hold.h"
#include "plugins/webview/page_message_bridge.h"
#include "plugins/webview/script_evaluator.h"
#include "plugins/webview/script_questions.h"
#include "plugins/webview/view_downloads.h"
#include "plugins/webview/view_events.h"
#include "plugins/webview/webview_page.h"

#include <QBasicTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdint>
#include <memory>
#include <optional>

namespace plugins::webview {

// One native view behind one view id: a QWebEngineView on its own page, the per-view method channel
// that takes the app's commands and the per-view event channel that reports what happens. Its
// downloads and their channel may outlive it (see ViewDownloads).
class NativeWebview : public QObject {
  Q_OBJECT

 public:
  // A request counts as user-initiated only this long after a real input event in the view.
  static constexpr qint64 kUserGestureWindowMs = 5000;
  // A touch held this long asks for the page's context menu.
  static constexpr int kLongPressMs = 550;

  // Whether other plugins may act on the view's page. A sign-in view shows an identity provider's page,
  // which gets nothing added to it: no request filter, no script.
  enum class PageHooks { announced, withheld };

  // The view keeps its profile alive: an off-the-record profile goes with the last view using it.
  NativeWebview(engine::Messenger* messenger, std::shared_ptr<QWebEngineProfile> profile,
                std::shared_ptr<DownloadPaths> downloadPaths, PageHooks hooks = PageHooks::announced);
  ~NativeWebview() override;

  // Opens the view's channels once the registry has given the widget its id.
  void start(std::int64_t id);
  // Starts the render process of the page's first, empty document before anything is loaded. The
  // first navigation of a new page goes on in that process, so it no longer waits for one to start.
  void startRenderProcess();

  std::int64_t id() const { return id_; }
  QWebEngineView* view() const { return view_; }
  QWebEnginePage* page() const { return page_.get(); }

  // A download the view's profile started for this view's page.
  void takeDownload(QWebEngineDownloadRequest* download);
  // None before start.
  const std::shared_ptr<ViewDownloads>& downloads() const { return downloads_; }

  // While the page waits for the user's answer to its alert, confirm or prompt it must not be destroyed.
  bool asking() const { return questions_.waiting(); }
  // Dismisses the question the page waits on.
  void stopAsking() { questions_.close(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void handleCall(const engine::MethodCall& call, const engine::MethodResult& result);
  // The navigations that came while the page's question waited, now that it has its answer.
  void navigateAfterQuestion();
  // Runs the script text `argument` in world `worldId`.
  void evaluate(const engine::EncodableValue* argument, const engine::MethodResult& result, quint32 worldId);
  void evaluateInExtensionWorld(const engine::MethodCall& call, const engine::MethodResult& result);
  void addDocumentScript(const engine::MethodCall& call, const engine::MethodResult& result);
  void printToPdf(const engine::MethodResult& result);
  void capturePng(const engine::MethodResult& result);
  void grabPng(const engine::MethodResult& result);
  void resetPermission(const engine::MethodCall& call, const engine::MethodResult& result);

  void send(const QString& type, engine::EncodableValue value);
  void sendBrowserEvent(engine::EncodableMap event);
  void reportLoading(const QWebEngineLoadingInfo& info);
  void reportNewDocument();
  void checkNewDocument();
  QDateTime documentCommitted() const;
  HistoryPosition historyPosition() const;
  void reportHistory();
  void returnToShownPage();
  void switchFullScreen(QWebEngineFullScreenRequest request);
  // Starts, asks about, holds or drops a download held for its document's check, as the gate says.
  void gateDownload(quint32 downloadId, const QString& origin);
  void askAboutAutomaticDownload(const QString& origin);
  // A held download goes on, after the app's answer when it asked to be asked.
  void letGo(quint32 downloadId);
  void askAboutDownload(quint32 downloadId);
  void reportPopup(const QUrl& url, bool userGesture);
  void askPermission(const QUrl& origin, QWebEnginePage::Feature feature);
  void watchRenderWidget(QObject* child);
  // The engine opens dialogs of its own over the view for the page, as the colour picker of a colour
  // field, which a page can open with the first key the user types into it: each goes to the app's guard
  // (engine::PageDialogs) the first time it shows, as the page's file picker does.
  void guardEngineDialog(QDialog* dialog);
  void watchView(QWebEngineView* view);
  // The view that shows the page now: the full-screen window's while there is one.
  QWebEngineView* shownView() const;
  bool recentlyTouched() const;
  void noteContextInput(QEvent* event);
  void noteUserInput(QEvent* event);
  // Where the shown view stands in its window now, for the hold after it moved.
  void notePlace();
  // Whether the mouse button event is one the page does not get: a press just after the view moved, and
  // the release of such a press.
  bool holdsClick(QEvent* event);
  // A view that came to the front because a page opened it holds clicks as it shows and as its first load
  // ends while shown: the page that opened it knows when that is and can have its own page under the pointer.
  void holdAsShown();

  std::int64_t id_ = 0;
  engine::Messenger* messenger_;
  std::optional<engine::MethodChannel> methodChannel_;
  std::shared_ptr<ViewEvents> events_ = std::make_shared<ViewEvents>();

  // Destroyed last: the page must go before its profile.
  std::shared_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<WebviewPage> page_;
  QPointer<QWebEngineView> view_;
  // While the page is shown on the whole screen; destroyed before the view and the page.
  std::unique_ptr<FullScreenWindow> fullScreen_;
  PageMessageBridge bridge_;
  QWebChannel channel_;
  ScriptEvaluator* evaluator_;
  ScriptQuestions questions_;
  struct HeldCall {
    engine::MethodCall call;
    engine::MethodResult result;
  };
  // Navigations that dismissed the page's question, to be made once the question returned.
  QList<HeldCall> afterQuestion_;
  // Loads ended, so that a late answer about an earlier document changes nothing.
  std::uint64_t loadsEnded_ = 0;

  std::shared_ptr<DownloadPaths> downloadPaths_;
  std::shared_ptr<ViewDownloads> downloads_;
  AutomaticDownloadGate downloadGate_;
  // The downloads held for the open automatic-downloads question; its answer lets them go or drops them,
  // whichever document the page shows by then.
  std::shared_ptr<QList<quint32>> awaitingAnswer_;
  // Whether the app answers for every download before it goes on.
  bool askBeforeDownloads_ = false;
  MovedViewHold moveHold_;
  // The buttons whose press the hold kept from the page: their release is kept from it too.
  Qt::MouseButtons heldButtons_;
  // Until its first load ends, the view holds clicks each time it shows: a page opened it.
  bool holdsUntilLoaded_ = false;
  std::optional<std::pair<bool, bool>> lastHistory_;
  // Loads that failed without replacing the document: the view still shows the page before them.
  FailedLoadHistory failedLoads_;
  QElapsedTimer sinceInput_;
  QBasicTimer longPress_;
  QString lastCursor_;
  int nextScriptId_ = 1;
};

}  // namespace plugins::webview
