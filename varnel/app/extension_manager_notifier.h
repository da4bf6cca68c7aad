#pragma once

#include "foundation/async/shared_task.h"
#include "foundation/async/write_chain.h"
#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel/app/local_store_provider.h"
#include "varnel_core/varnel_extension.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace varnel::app {

// The installed extensions: the built-ins first, in their fixed order, then the user's own in the order
// they were added. Empty until the stored switches and user extensions are read, once, right after
// creation. A change goes to memory first and is then written: the built-ins' switches as one map, the
// user extensions whole as one list. Writes run one after another in call order.
//
// Nothing stored is written over unseen: a change made before the first read has finished waits for
// it, and when the read failed both stored values are copied to backup keys before the first write.
class ExtensionManagerNotifier : public foundation::StateHolder<QList<VarnelExtension>> {
 public:
  explicit ExtensionManagerNotifier(LocalStorePtr store);
  ~ExtensionManagerNotifier() override;

  // Completes once the first read has been published; never fails.
  QCoro::Task<void> loaded() const { return loaded_.wait(); }

  // False, and nothing changes, when an extension with the manifest's id is installed already. Otherwise
  // the extension is added at the end, switched on, installed now.
  QCoro::Task<bool> addCustom(ExtensionManifest manifest);
  // Every extension with that id takes the switch. An id that is not installed still writes.
  QCoro::Task<void> setEnabled(QString id, bool enabled);
  // Drops a user extension; a built-in or an unknown id changes and writes nothing.
  QCoro::Task<void> remove(QString id);

 private:
  struct Life {
    ExtensionManagerNotifier* owner = nullptr;
    LocalStorePtr store;
    bool backupPending = false;
  };
  // The new list, or nothing when the change has nothing to do.
  using Change = std::function<std::optional<QList<VarnelExtension>>(const QList<VarnelExtension>&)>;

  QCoro::Task<bool> change(Change compute);
  QCoro::Task<void> enqueuePersist(const std::shared_ptr<Life>& life, const QList<VarnelExtension>& list);
  static QCoro::Task<void> load(std::shared_ptr<Life> life);
  static QCoro::Task<void> persist(std::shared_ptr<Life> life, QList<VarnelExtension> list);

  std::shared_ptr<Life> life_;
  foundation::async::SharedTask<> loaded_;
  foundation::async::WriteChain writes_;
};

extern const foundation::Provider<std::shared_ptr<ExtensionManagerNotifier>> extensionManagerProvider;

}  // namespace varnel::app
