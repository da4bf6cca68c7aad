#pragma once

#include "foundation/async/write_chain.h"
#include "foundation/json.h"
#include "foundation/preferences/preference_store.h"
#include "foundation/provider_container.h"
#include "foundation/secure_storage/secure_storage.h"
#include "foundation/subscription.h"
#include "foundation/time.h"
#include "varnel/services/automation_collection.h"
#include "varnel/services/automation_form_draft.h"
#include "varnel/services/automation_handoff.h"
#include "varnel/services/automation_profile.h"
#include "varnel/services/automation_reminder.h"
#include "varnel/services/automation_research_task.h"
#include "varnel/services/automation_snippet.h"
#include "varnel/services/automation_watch.h"
#include "varnel/services/automation_workflow.h"
#include "varnel/services/secure_automation_private_storage.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace varnel::services {

// Stored records are shared, never copied: two records are the same only when they are the same object,
// which is what the compare-and-set updates test.
template <typename T>
using AutomationRef = std::shared_ptr<const T>;
template <typename T>
using AutomationRecords = QList<AutomationRef<T>>;

// The one keeper of the user's automations. The public records (watches, reminders, research tasks,
// workflows, collections, snippets, handoffs) live in the preference file, the private ones (form
// profiles and drafts) in the keyring. Reads are synchronous and see memory, so they are empty until
// the first load. Every change is a queued edit: edits run one at a time in call order, each is checked,
// applied in memory and written through at once, and a failed edit rolls its part back so memory never
// holds what storage refused. Stored text that cannot be read is never overwritten: its part stays
// unread and every edit of it fails with the part's read-failure message.
//
// Make it with std::make_shared: queued edits keep the store alive until they end.
class BrowserAutomationStore : public std::enable_shared_from_this<BrowserAutomationStore> {
 public:
  static constexpr char kPublicKey[] = "varnel_browser_automation_v1";
  // Research failures the user was not told of yet live under a key of their own, which no reader of the
  // records sees: as a list of {"taskId", "failedAt"} objects, failedAt in UTC.
  static constexpr char kUntoldFailuresKey[] = "varnel_research_failures_untold_v1";

  // A research task's failure the user was not told of yet: the task, and the time it failed, which is
  // the failed record's completedAt.
  struct UntoldFailure {
    QString taskId;
    foundation::Time failedAt;
  };

  BrowserAutomationStore(foundation::PreferenceStore::Source preferences,
                         std::shared_ptr<foundation::SecureStorage> secureStorage);

  AutomationRecords<AutomationWatch> watches() const { return watches_; }
  AutomationRecords<AutomationReminder> reminders() const { return reminders_; }
  AutomationRecords<AutomationResearchTask> researchTasks() const { return researchTasks_; }
  AutomationRecords<AutomationWorkflow> workflows() const { return workflows_; }
  AutomationRecords<AutomationCollection> collections() const { return collections_; }
  AutomationRecords<AutomationSnippet> snippets() const { return snippets_; }
  AutomationRecords<AutomationHandoff> handoffs() const { return handoffs_; }
  AutomationRecords<AutomationProfile> profiles() const { return profiles_; }
  AutomationRecords<AutomationFormDraft> drafts() const { return drafts_; }

  // The first record with that id, or null.
  AutomationRef<AutomationWatch> watch(const QString& id) const;
  AutomationRef<AutomationResearchTask> researchTask(const QString& id) const;
  AutomationRef<AutomationWorkflow> workflow(const QString& id) const;
  AutomationRef<AutomationCollection> collection(const QString& id) const;
  // Names compare trimmed and case-insensitively.
  AutomationRef<AutomationWorkflow> findWorkflowByName(const QString& name) const;

  // Why the last read of a part failed; nothing once it was read.
  std::optional<QString> publicLoadError() const { return publicError_; }
  std::optional<QString> privateLoadError() const { return privateError_; }

  // Reads the parts not read yet; concurrent callers share one read. Never fails. A keyring that
  // could not be read (locked, or no Secret Service) is asked again at most once a minute.
  QCoro::Task<> load();
  // As load, for the public part alone: the keyring is not touched, so work that needs no form profile
  // or draft (background passes, edits of public records) never raises an unlock prompt.
  QCoro::Task<> loadPublic();

  QCoro::Task<> saveWatch(AutomationWatch watch);
  QCoro::Task<> saveReminder(AutomationReminder reminder);
  // Writes over the stored record of the same id only while there is one and `stillCurrent` (when
  // given) holds for it as the edit's turn comes; never brings back a record that was removed meanwhile.
  // True when written.
  QCoro::Task<bool> replaceWatch(AutomationWatch watch,
                                 std::function<bool(const AutomationWatch& stored)> stillCurrent = {});
  QCoro::Task<bool> replaceReminder(AutomationReminder reminder,
                                    std::function<bool(const AutomationReminder& stored)> stillCurrent = {});
  // Removal ends every later check or delivery of the record.
  QCoro::Task<> deleteWatch(QString id);
  QCoro::Task<> deleteReminder(QString id);
  QCoro::Task<> saveResearchTask(AutomationResearchTask task);
  QCoro::Task<> deleteResearchTask(QString id);
  // The task goes to paused with a note to choose a new time; the edit writes even without such task.
  QCoro::Task<> cancelResearchTask(QString id);
  // Writes `next` only while `expected` is the very record stored under its id; true when written.
  // Different ids are a programming error (std::invalid_argument) and queue nothing.
  QCoro::Task<bool> updateResearchTaskIfCurrent(AutomationRef<AutomationResearchTask> expected,
                                                AutomationResearchTask next);
  QCoro::Task<> saveWorkflow(AutomationWorkflow workflow);
  QCoro::Task<bool> updateWorkflowIfCurrent(AutomationRef<AutomationWorkflow> expected,
                                            AutomationWorkflow next);
  // A one-step workflow that runs `request`; a workflow of the same name is replaced whole, under its id.
  QCoro::Task<AutomationRef<AutomationWorkflow>> saveRequestWorkflow(QString name, QString request,
                                                                     QString url);
  QCoro::Task<> saveCollection(AutomationCollection collection);
  QCoro::Task<> addCollectionItem(QString collectionId, AutomationCollectionItem item);
  QCoro::Task<> saveSnippet(AutomationSnippet snippet);
  QCoro::Task<> saveHandoff(AutomationHandoff handoff);
  // Only the safe fields are kept.
  QCoro::Task<> saveProfile(AutomationProfile profile);
  QCoro::Task<> saveDraft(AutomationFormDraft draft);
  QCoro::Task<> deleteProfile(QString id);
  QCoro::Task<> deleteDraft(QString id);

  // The failures not told yet, oldest first: read with the public records, so one still untold at a quit is
  // told after the next start.
  QList<UntoldFailure> untoldFailures() const { return untoldFailures_; }
  // Adds or drops one and writes the list, in turn with the edits of the records. These never fail: a list
  // that cannot be read or written is logged, and costs a notice told again or not after a restart.
  QCoro::Task<> addUntoldFailure(UntoldFailure failure);
  QCoro::Task<> removeUntoldFailure(UntoldFailure failure);

  // Called after every load and every successful edit.
  foundation::Subscription listen(std::function<void()> listener);

  // Claim tokens of the research attempts under way, shared by every runner of this store: one research
  // attempt at a time per store.
  QSet<QString>& activeResearchTokens() { return activeResearchTokens_; }

 private:
  enum class Part { publicRecords, privateRecords };

  bool privateReadDue() const;
  QCoro::Task<> readDue(bool withPrivate);
  QCoro::Task<> readParts(bool withPrivate);
  QCoro::Task<> readPublic();
  QCoro::Task<> readPrivate();
  // Assigns each list right after it was read, so a read that fails part-way keeps what came before.
  void assignPublic(const foundation::Json& document, bool validate);
  void assignPrivate(const foundation::Json& document);
  foundation::Json publicDocument() const;
  foundation::Json privateDocument() const;

  QCoro::Task<bool> edit(Part part, std::function<void()> change, std::function<bool()> condition = {});
  QCoro::Task<bool> runEdit(Part part, std::function<void()> change, std::function<bool()> condition);
  QCoro::Task<> write(Part part);
  QCoro::Task<> changeUntoldFailures(std::function<void()> change);
  QCoro::Task<> runUntoldChange(std::function<void()> change);
  QCoro::Task<foundation::PreferenceStore*> openPreferences() const;
  void notify();

  foundation::PreferenceStore::Source preferences_;
  SecureAutomationPrivateStorage secure_;

  AutomationRecords<AutomationWatch> watches_;
  AutomationRecords<AutomationReminder> reminders_;
  AutomationRecords<AutomationResearchTask> researchTasks_;
  AutomationRecords<AutomationWorkflow> workflows_;
  AutomationRecords<AutomationCollection> collections_;
  AutomationRecords<AutomationSnippet> snippets_;
  AutomationRecords<AutomationHandoff> handoffs_;
  AutomationRecords<AutomationProfile> profiles_;
  AutomationRecords<AutomationFormDraft> drafts_;
  QList<UntoldFailure> untoldFailures_;

  bool publicRead_ = false;
  bool privateRead_ = false;
  std::optional<QString> publicError_;
  std::optional<QString> privateError_;
  std::optional<foundation::Time> privateFailedAt_;
  std::optional<foundation::async::SharedTask<>> pendingLoad_;
  bool pendingLoadsPrivate_ = false;
  foundation::async::WriteChain chain_;
  std::map<quint64, std::function<void()>> listeners_;
  quint64 nextListener_ = 0;
  QSet<QString> activeResearchTokens_;
};

// The app's automation store, over its preference file and keyring.
extern const foundation::Provider<std::shared_ptr<BrowserAutomationStore>> browserAutomationStoreProvider;

}  // namespace varnel::services
