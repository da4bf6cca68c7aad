#pragma once

#include "foundation/async/debouncer.h"
#include "foundation/async/timer_source.h"
#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel_core/tab_ai_state.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace varnel::app {

// Every tab's assistant conversation, by tab id.
using TabAiSessions = QMap<QString, TabAiState>;

// How a request of TabAiNotifier ends.
struct TabAiFinish {
  bool cancelled = false;
  // The failure sentence; ends the request as failed.
  std::optional<QString> error{};
  std::optional<int> requestId{};
};

// Holds the assistant conversations of all tabs. One request per tab is current: starting another
// stops the old one's work through its abort handler, and updates that name an old request id change
// nothing. A question is saved as it is asked; other changes 800 ms after the last one, and while an
// answer streams on, every 3 s, so a program that is killed keeps the question and most of its answer.
// Nothing is saved before the stored conversations have been restored: the stored value is replaced
// whole, and a save made earlier (the window minimised, or the program closed, during start-up) would
// replace the user's chats with nothing.
class TabAiNotifier : public foundation::StateHolder<TabAiSessions> {
 public:
  static constexpr std::chrono::milliseconds kSaveDelay{800};
  static constexpr std::chrono::milliseconds kLongestSaveWait{3000};
  static constexpr int kMaxStoredTurns = 40;
  static inline const QString kPartialDraftPrefix =
      QStringLiteral("Task stopped before final verification. Partial draft:");
  // Ends the stored answer of a request that was still running when its conversation was saved.
  static inline const QString kInterruptedNote =
      QStringLiteral("The answer stops here: Varnel was closed while it was being written.");

  // Writes the conversations it is given; its failures are logged and dropped.
  using Save = std::function<QCoro::Task<void>(TabAiSessions)>;
  // Stops the work of the request it was registered for.
  using AbortHandler = std::function<void()>;

  explicit TabAiNotifier(Save save,
                         foundation::async::TimerSource& timers = foundation::async::currentTimerSource());

  // The tab's conversation, or the empty one.
  TabAiState stateFor(const std::optional<QString>& tabId) const;
  bool isRequestCurrent(const QString& tabId, int requestId) const;
  // The user stopped the tab's running answer, and no request started since.
  bool isCancelRequested(const QString& tabId) const;

  void setPageContext(const QString& tabId, const QString& title, const QString& url);
  // Adds the question and an empty answer, and answers the new request's id. `carriesPage` false marks
  // a request that sends nothing of any page (AiTurn::carriesPage).
  int beginRequest(const QString& tabId, const QString& text, bool carriesPage = true);
  // A request that carries an agent task: its answer turn shows the task's progress from the start.
  int beginTaskRequest(const QString& tabId, const QString& text, bool researchOnly, const QString& taskId);

  // Given a request id, these change nothing unless that request is current.
  void setPhase(const QString& tabId, AiPhase phase, std::optional<int> requestId = std::nullopt);
  // `text` is the whole answer so far; it replaces the last turn's content unless that is the question.
  void appendAnswer(const QString& tabId, const QString& text, std::optional<int> requestId = std::nullopt);
  void setSources(const QString& tabId, const QList<AiSourceRef>& sources,
                  std::optional<int> requestId = std::nullopt);
  // Only onto an answer turn that shows no task or the same task.
  void updateTaskProgress(const QString& tabId, const AiTaskProgress& progress, int requestId);
  // An empty handler removes the current one; a handler for a request that is no longer current runs at once.
  void setAbortHandler(const QString& tabId, AbortHandler handler, int requestId);
  // Ends the request; its id stays current, so late sources of a refused answer still land.
  void finish(const QString& tabId, const TabAiFinish& options = {});

  // Stops a busy conversation at once: its request is forgotten, so nothing it still delivers lands.
  void cancel(const QString& tabId);
  // Starts the tab's conversation afresh.
  void clearTab(const QString& tabId);
  // Drops the conversations of closed tabs and stops their work.
  void removeClosed(const QList<QString>& tabIds);
  // Adds stored conversations of tabs that have none; conversations already held win. Not saved again,
  // but from now on saves are made. Called once after start-up, also when nothing was stored.
  void restore(const TabAiSessions& stored);

  // Saves now instead of after the delay.
  void flushPersist();
  // Stops all running work, saves once more and ends: later changes are ignored.
  void dispose();

  // What a save hands on: at most the last 40 turns of each conversation, and a request in flight as
  // it would be left if the program ended now (its question, and its answer so far ending in
  // kInterruptedNote), since a save may be the last one.
  static TabAiSessions storable(const TabAiSessions& sessions);

 private:
  void put(const QString& tabId, const TabAiState& state);
  bool accepts(const QString& tabId, std::optional<int> requestId) const;
  void runAbortHandler(const QString& tabId);
  void persistNow();

  Save save_;
  foundation::async::Debouncer saveTimer_;
  int requestCounter_ = 0;
  QHash<QString, int> currentRequests_;
  QHash<QString, AbortHandler> abortHandlers_;
  QSet<QString> cancelled_;
  bool restored_ = false;
  bool disposed_ = false;
};

extern const foundation::Provider<std::shared_ptr<TabAiNotifier>> tabAiProvider;

}  // namespace varnel::app
