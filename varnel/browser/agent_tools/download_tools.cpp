/*
 * Carries out the agent's download requests on the app's shared download notifier and answers with
 * short sentences or JSON. Starting a download settles the file name, asks about runnable types,
 * resolves the folder, and only then hands over a request and waits. The other calls look the item
 * up by id and refuse one whose privacy differs from the task tab's. Each wait while starting is
 * followed by a check that the tools still live, because the context may be gone by then. Free
 * functions build the callbacks, which carry that lifetime token too.
 */
#include "varnel/browser/agent_tools/download_tools.h"

#include "foundation/errors.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/agent_tools/agent_tool_context.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/security/download_safety.h"
#include "varnel/services/browser_productivity_tools.h"
#include "varnel/services/download_errors.h"
#include "varnel/services/download_notifier.h"
#include "varnel/services/download_rules.h"

namespace varnel::browser {

namespace {

using foundation::Json;

// The folder names a download category takes; empty for every folder.
QStringList foldersOf(const QString& category) {
  if (category == u"all") return {};
  if (category == u"media") return {QStringLiteral("audio"), QStringLiteral("video")};
  if (category == u"documents") return {QStringLiteral("documents"), QStringLiteral("receipts")};
  // Another category is taken as a folder name itself, so "archives" selects the folder
  // "archives". It has to be lower case, because planFor lowers the entry's folder before
  // comparing.
  return {category};
}

// The strings are taken by value so that they live in the coroutine's own frame. The host pointer
// is used only after the token shows it is alive; otherwise there is no location.
QCoro::Task<std::optional<QString>> askSaveLocation(AgentToolHost* host,
                                                    foundation::async::LifetimeToken alive, QString folder,
                                                    QString fileName) {
  if (!alive) co_return std::nullopt;
  co_return co_await host->askSaveLocation(std::move(folder), std::move(fileName));
}

// Made outside any coroutine frame: g++ 12 miscompiles capturing lambdas inside one.
services::DownloadManager::AskLocation locationQuestion(AgentToolHost* host,
                                                        foundation::async::LifetimeToken alive,
                                                        const QString& folder) {
  return [host, alive, folder](const QString& name) { return askSaveLocation(host, alive, folder, name); };
}

// The callback holds a shared pointer, so the notifier lives as long as the move function does.
services::BrowserProductivityTools::DownloadMove mover(
    std::shared_ptr<services::DownloadNotifier> downloads) {
  return [downloads](const services::DownloadOrganizationEntry& entry) {
    return downloads->moveCompletedFile(entry.downloadId, entry.folder);
  };
}

// The organization plan narrowed to a category's folders.
QList<services::DownloadOrganizationEntry> planFor(const QList<DownloadItem>& items,
                                                   const QString& category) {
  const QStringList folders = foldersOf(category);
  QList<services::DownloadOrganizationEntry> plan;
  for (const services::DownloadOrganizationEntry& entry :
       services::BrowserProductivityTools::buildDownloadOrganizationPlan(items)) {
    // An empty folder list means no filter, so "all" keeps the whole plan. With "media", an entry
    // for "Audio" is kept and one for "Documents" is left out.
    if (folders.isEmpty() || folders.contains(entry.folder.toLower())) plan.append(entry);
  }
  return plan;
}

// An earlier yes is answered first, without touching the host or asking twice. When the host is
// gone the answer is no, so a file nobody agreed to is not kept.
QCoro::Task<bool> confirmRunnable(AgentToolHost* host, foundation::async::LifetimeToken alive, QString url,
                                  QString fileName, bool confirmed) {
  if (confirmed) co_return true;
  if (!alive) co_return false;
  co_return co_await host->confirmDangerousDownload(std::move(url), std::move(fileName));
}

// `confirmed`: the user already agreed to this file running code. Its first bytes may still show a program
// whatever its name says: then it is kept only once the user agreed.
DownloadRequest requestFor(AgentToolHost* host, foundation::async::LifetimeToken alive, const QString& url,
                           const QString& fileName, bool isPrivate, bool confirmed) {
  DownloadRequest request;
  // The captures are passed on as by-value arguments, so the coroutine that starts here does not
  // depend on this lambda staying alive while the user decides.
  request.confirmRunnable = [host, alive, url, confirmed](QString name) {
    return confirmRunnable(host, alive, url, std::move(name), confirmed);
  };
  request.url = url;
  request.trigger = DownloadTrigger::userAction;
  request.suggestedFileName = fileName;
  // The permission sheet named the file, and its type decided whether to ask about running programs.
  request.keepsFileName = true;
  // Taken from the task tab, and later compared by the status list and by sessionItem, so the
  // download stays visible only to tasks of the same privacy.
  request.isPrivate = isPrivate;
  return request;
}

}  // namespace

// Every argument is named before its co_await: g++ 12 mishandles temporaries built inside one.
QCoro::Task<QString> DownloadTools::download(AgentToolCall call) {
  // Taken before the first wait. After each co_await the token is checked before context_ is used
  // again, since the tools may have been destroyed meanwhile.
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  const QString url = call.need(QStringLiteral("url"));
  if (!NavigationPolicy::webUri(url))
    throw foundation::StateError(QStringLiteral("Use a valid web download URL."));
  // A name given by the agent wins over the one derived from the address. It is sanitized first,
  // so the runnable check, the question and the request all see the same name.
  const QString fileName = services::DownloadRules::sanitizeFileName(
      call.optional(QStringLiteral("filename")).value_or(context_.host.fileNameFor(url)));
  const bool isPrivate = call.tab.isPrivate;
  const bool runnable = security::DownloadSafety::listedAsRunnable(fileName, std::nullopt);
  // The question comes before the folder is resolved or anything is started, so a refusal leaves
  // nothing to undo.
  if (runnable) {
    const bool confirmed = co_await context_.host.confirmDangerousDownload(url, fileName);
    AgentToolErrors::ensureAlive(alive);
    if (!confirmed) throw services::DownloadCancelledByUser();
    // The task may have ended or been replaced while the question was open, so the session is
    // checked again before the download goes on.
    context_.host.checkAgentSession(call.session);
  }
  const QString setting = context_.container.read(app::downloadLocationProvider)->state();
  const bool askWhereToSave = context_.container.read(app::askWhereToSaveProvider)->state();
  const QString folder = co_await services::DownloadRules::resolveDirectory(setting, isPrivate);
  AgentToolErrors::ensureAlive(alive);
  // The runnable flag doubles as the user's consent: with a runnable type, this line is reached
  // only after a yes. For other types it is false, so a file whose content turns out to be a
  // program still leads to a question.
  const DownloadRequest request = requestFor(&context_.host, alive, url, fileName, isPrivate, runnable);
  const services::DownloadManager::AskLocation askLocation = locationQuestion(&context_.host, alive, folder);
  const std::shared_ptr<services::DownloadNotifier> downloads =
      context_.container.read(services::downloadProvider);
  const QString id = co_await downloads->startDownload(folder, request, askWhereToSave, askLocation);
  AgentToolErrors::ensureAlive(alive);
  // The wait can end without a finished item, so three outcomes follow: completed gives the size
  // and id, failed or cancelled raises, and anything else, a missing item included, is reported as
  // pending with the id to ask about later.
  const std::optional<DownloadItem> item = co_await downloads->waitForCompletion(id);
  AgentToolErrors::ensureAlive(alive);
  context_.host.checkAgentSession(call.session);
  if (item && item->status == DownloadStatus::completed) {
    co_return QStringLiteral("Download complete: %1, %2 bytes, ID %3.")
        .arg(item->fileName, QString::number(item->bytesReceived), item->id);
  }
  if (item && (item->status == DownloadStatus::failed || item->status == DownloadStatus::cancelled)) {
    throw foundation::StateError(
        QStringLiteral("The download did not complete. Check Downloads for the failure."));
  }
  co_return QStringLiteral(
      "Download started: %1. Status %2; completion is pending. Use downloadStatus to verify it.")
      .arg(id, item ? downloadStatusName(item->status) : QStringLiteral("pending"));
}

QString DownloadTools::downloadStatus(const AgentToolCall& call) const {
  const std::optional<QString> wanted = call.optional(QStringLiteral("downloadId"));
  Json list = Json::array();
  for (const DownloadItem& item : context_.container.read(services::downloadProvider)->state()) {
    // The limit counts listed entries, not examined ones: with 30 downloads of which 12 match, all
    // 12 are listed. Later matches beyond 20 are left out without a note.
    if (static_cast<int>(list.size()) >= kStatusLimit) break;
    // Items of the other privacy are skipped even when their id was asked for, so such a request
    // gets an empty list and not an error.
    if (item.isPrivate != call.tab.isPrivate || (wanted && item.id != *wanted)) continue;
    list.push_back({{"id", foundation::jsonString(item.id)},
                    {"name", foundation::jsonString(item.fileName)},
                    {"status", foundation::jsonString(downloadStatusName(item.status))},
                    {"bytes", item.bytesReceived},
                    {"totalBytes", item.totalBytes ? Json(*item.totalBytes) : Json(nullptr)}});
  }
  return QString::fromStdString(Json{{"downloads", list}}.dump());
}

DownloadItem DownloadTools::sessionItem(const AgentToolCall& call) const {
  const QString id = call.need(QStringLiteral("downloadId"));
  const std::optional<DownloadItem> item = context_.container.read(services::downloadProvider)->itemFor(id);
  // An unknown id and an id of the other privacy get the same sentence, so the agent cannot learn
  // from it that a private download exists.
  if (!item || item->isPrivate != call.tab.isPrivate) {
    throw foundation::StateError(QStringLiteral("This download is unavailable in the current session."));
  }
  return *item;
}

QString DownloadTools::pauseDownload(const AgentToolCall& call) {
  const DownloadItem item = sessionItem(call);
  const std::shared_ptr<services::DownloadNotifier> downloads =
      context_.container.read(services::downloadProvider);
  if (!downloads->canPause(item.id))
    throw foundation::StateError(QStringLiteral("This download cannot be paused."));
  downloads->pause(item.id);
  // The item is read again because pause returns nothing used here; success is reported only when
  // the fresh state says paused.
  const std::optional<DownloadItem> after = downloads->itemFor(item.id);
  if (!after || !after->isPaused)
    throw foundation::StateError(QStringLiteral("Pause could not be verified."));
  return QStringLiteral("Paused ") + item.fileName + QLatin1Char('.');
}

QString DownloadTools::resumeDownload(const AgentToolCall& call) {
  const DownloadItem item = sessionItem(call);
  // Unlike pausing, the result is not read back, which is why the answer sends the agent to
  // downloadStatus.
  if (!item.isPaused) throw foundation::StateError(QStringLiteral("Select a paused download to resume."));
  context_.container.read(services::downloadProvider)->resume(item.id);
  return QStringLiteral("Resumed ") + item.fileName +
         QStringLiteral("; check downloadStatus for completion.");
}

QCoro::Task<QString> DownloadTools::openDownload(AgentToolCall call) {
  const DownloadItem item = sessionItem(call);
  const std::shared_ptr<services::DownloadNotifier> downloads =
      context_.container.read(services::downloadProvider);
  // Stays false for a download that is not completed, so an unfinished file and a failed opening
  // end in the same error.
  bool opened = false;
  if (item.status == DownloadStatus::completed) {
    const QString id = item.id;
    opened = co_await downloads->openFile(id);
  }
  if (!opened) throw foundation::StateError(QStringLiteral("The completed file could not be opened."));
  co_return QStringLiteral("Opened ") + item.fileName + QLatin1Char('.');
}

QCoro::Task<QString> DownloadTools::organizeDownloads(AgentToolCall call) {
  call.requireRegular();
  const std::shared_ptr<services::DownloadNotifier> downloads =
      context_.container.read(services::downloadProvider);
  // The plan is built from the list as it stands now; downloads that arrive during the moves are
  // not part of it.
  const QList<services::DownloadOrganizationEntry> plan =
      planFor(downloads->state(), call.optional(QStringLiteral("category")).value_or(QStringLiteral("all")));
  const services::BrowserProductivityTools::DownloadMove move = mover(downloads);
  const services::DownloadOrganizationResult result =
      co_await services::BrowserProductivityTools::organizeDownloads(plan, move);
  // The failed count is worded as skipped, and the organizer's notes follow in the same answer,
  // joined by blanks.
  co_return QStringLiteral("Organized %1 files; skipped %2. ").arg(result.moved).arg(result.failed) +
      result.notes.join(QLatin1Char(' '));
}

}  // namespace varnel::browser
