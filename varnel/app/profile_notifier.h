#pragma once

#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel/app/stored_list_holder.h"
#include "varnel_core/browser_profile.h"

#include <QString>

#include <memory>

namespace varnel::app {

// The browser profiles in stored order.
class ProfileNotifier : public StoredListHolder<BrowserProfile> {
 public:
  explicit ProfileNotifier(LocalStorePtr store);

  // Appended as given; ids and names are not checked for duplicates.
  QCoro::Task<void> addProfile(BrowserProfile profile);
  // Does nothing (and saves nothing) when only one profile is left.
  QCoro::Task<void> deleteProfile(QString profileId);
};

extern const foundation::Provider<std::shared_ptr<ProfileNotifier>> profileProvider;

// The id of the chosen profile, in memory only; "default" at every start.
using ActiveProfileId = foundation::StateHolder<QString>;
extern const foundation::Provider<std::shared_ptr<ActiveProfileId>> activeProfileIdProvider;

}  // namespace varnel::app
