#pragma once

#include "foundation/async/shared_task.h"
#include "foundation/async/write_chain.h"
#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel/app/local_store_provider.h"
#include "varnel_core/privacy_settings.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace varnel::app {

// The user's privacy switches. A change is stored first and shown only once the store has it, so the
// switches on screen are always the ones on disk. Changes run one at a time in call order, each after
// the first load, and each is built from the value the change before it left, so two quick changes
// both land. A stored value that could not be read is copied aside before the first change replaces it.
class PrivacySettingsNotifier : public foundation::StateHolder<PrivacySettings> {
 public:
  explicit PrivacySettingsNotifier(LocalStorePtr store);
  ~PrivacySettingsNotifier() override;

  // Completes when the first load has finished; raises its failure.
  QCoro::Task<void> ready() const { return loaded_.wait(); }

  // Replaces the whole record. Raises StateError "Privacy preferences could not be saved." when the
  // store refuses; the shown value then stays as it was.
  QCoro::Task<void> update(PrivacySettings settings);
  // Applies the given switches to the latest stored value; prefer this over building a whole record
  // from a value that another change may be about to replace.
  QCoro::Task<void> update(PrivacySettingsChanges changes);

 private:
  struct Life;
  using Next = std::function<PrivacySettings(const PrivacySettings&)>;

  QCoro::Task<void> commit(Next next);
  static QCoro::Task<void> runLoad(std::shared_ptr<Life> life, LocalStorePtr store);
  static QCoro::Task<void> runChange(std::shared_ptr<Life> life, LocalStorePtr store,
                                     foundation::async::SharedTask<> loaded, Next next);

  LocalStorePtr store_;
  std::shared_ptr<Life> life_;
  foundation::async::SharedTask<> loaded_;
  foundation::async::WriteChain writes_;
};

extern const foundation::Provider<std::shared_ptr<PrivacySettingsNotifier>> privacySettingsProvider;

}  // namespace varnel::app
