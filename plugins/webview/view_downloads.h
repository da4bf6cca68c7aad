#pragma once

#include "engine/method_call.h"
#include "engine/method_result.h"
#include "plugins/webview/download_paths.h"
#include "plugins/webview/view_events.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <memory>
#include <optional>

namespace plugins::webview {

// The engine downloads one view's pages started. They belong to the profile, not to the page: they
// go on when the view closes and keep reporting through the view's event channel, which they keep
// open, until the last one ends. Each is written under a safe name of its own, never over a file, and
// one that fails or is refused leaves nothing of itself on disk. A download held for the user's answer
// is written in the holding folder (DownloadPaths), since the engine goes on receiving what a paused
// download sent; once let go and finished it moves to its own name.
//
// While the app keeps downloads only on its word ("askBeforeKeeping"), every download runs in the holding
// folder and stays there, finished or not, until the app says "keepDownload": the app first learns its
// name, type and first bytes (the event's "head", base64 text of at most kHeadSize bytes: the bytes that
// arrived so far, sent again as more arrive until it holds kHeadSize bytes or all of a shorter file), and
// the user may refuse a file that runs code before anything of it is in the download folder. Until then
// its events say it runs, and once all of it is there they say that too ("transferred": true). One the
// app never kept is removed with the downloads.
class ViewDownloads : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kProgressReportIntervalMs = 250;
  // The first bytes the app judges a download by.
  static constexpr qint64 kHeadSize = 4096;

  ViewDownloads(std::shared_ptr<QWebEngineProfile> profile, std::shared_ptr<ViewEvents> events,
                std::shared_ptr<DownloadPaths> paths);
  ~ViewDownloads() override;

  // Names the download, starts it and reports it. A held one starts paused in the holding folder and
  // stays unreported until it is released; a discarded one leaves no file and no report.
  void take(QWebEngineDownloadRequest* download, bool held);
  // Takes the engine's new request for a download it already runs (it asks again where a download goes
  // when it picks a broken connection up): the download goes on at its path and under its id, held as
  // it was. False for a request of no download here.
  bool takeAgain(QWebEngineDownloadRequest* download);
  // A held download as the user is asked about it: its address, the name it will be written under and
  // the type the server declared.
  struct Described {
    QString url;
    QString fileName;
    QString mimeType;
  };
  // None for an id of no held download.
  std::optional<Described> describeHeld(quint32 id) const;
  void release(quint32 id);
  void discard(quint32 id);
  void discardHeld();
  // Answers the app's "cancelDownload", "pauseDownload", "resumeDownload" and "keepDownload" with the id
  // text its events gave (an unknown or ended id is ignored), its "setDownloadDirectory" and its
  // "askBeforeKeeping" (a bool, for the downloads that start from then on); false for any other call.
  bool answer(const engine::MethodCall& call, const engine::MethodResult& result);
  bool hasRunning() const { return !running_.isEmpty(); }

 signals:
  // The last running download ended; nothing more will be reported.
  void allFinished();

 private:
  struct Running {
    QPointer<QWebEngineDownloadRequest> request;
    // The id its events carry. The engine numbers its downloads afresh in each run, and the app keeps
    // its records of them across runs: so never the engine's number.
    QString tag;
    // Its own name in the download folder.
    QString path;
    // Where the engine writes it: `path`, or a file in the holding folder.
    QString written;
    bool held = false;
    // Written in the holding folder and not yet moved to its own name.
    bool staged = false;
    // A held file that could not be moved to its own name: the download failed.
    bool lost = false;
    // Stays in the holding folder until the app keeps it.
    bool awaitsKeep = false;
    // How many of the first bytes the events have told, and whether that was all they will tell.
    qint64 headSent = 0;
    bool headWhole = false;
    qint64 lastReportMs = 0;
  };

  // The running download of that id text that is not held for the user's answer.
  QWebEngineDownloadRequest* unheld(const engine::EncodableValue& tag) const;
  // The download of that id text that is not held for the user's answer, ended or not; none when there is
  // none.
  std::optional<quint32> reported(const engine::EncodableValue& tag) const;
  void keep(quint32 id);
  void cancel(quint32 id);
  // Whether the download is all there, finished and waiting for the app to keep it.
  static bool waitsToBeKept(const Running& running);
  // The download's first bytes as the event's "head", when more of them are there than last told; none once
  // all are told.
  static std::optional<QString> headOf(Running& running);
  // Names the request's file after the path and starts it, paused when it is held.
  void start(QWebEngineDownloadRequest* download, Running& running);
  void changed(quint32 id, bool progressOnly);
  // A finished download written in the holding folder goes to its own name.
  static void putInPlace(Running& running, DownloadPaths& paths);
  // The engine keeps what an interrupted download wrote, to pick it up again; nothing here ever does.
  static void dropPartialFile(const Running& running);
  void report(Running& running);
  void forget(quint32 id);

  std::shared_ptr<QWebEngineProfile> profile_;
  std::shared_ptr<ViewEvents> events_;
  std::shared_ptr<DownloadPaths> paths_;
  // Where the next downloads go; the engine's default folder while none is set.
  QString directory_;
  bool askBeforeKeeping_ = false;
  QHash<quint32, Running> running_;
};

}  // namespace plugins::webview
