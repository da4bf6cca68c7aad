/*
 * Adds and deletes profiles by giving the base class's change a function that works out the next
 * list from the current one. The chosen profile's id lives in a separate in-memory holder, which
 * neither method touches.
 */
#include "varnel/app/profile_notifier.h"

#include <utility>

namespace varnel::app {

using storage::LocalStore;
using Profiles = QList<BrowserProfile>;

ProfileNotifier::ProfileNotifier(LocalStorePtr store)
    : StoredListHolder(std::move(store), LocalStore::kProfilesKey, &LocalStore::loadProfiles,
                       &LocalStore::saveProfiles) {}

QCoro::Task<void> ProfileNotifier::addProfile(BrowserProfile profile) {
  return change([profile = std::move(profile)](const Profiles& current) -> std::optional<Profiles> {
    Profiles next = current;
    next.append(profile);
    return next;
  });
}

QCoro::Task<void> ProfileNotifier::deleteProfile(QString profileId) {
  return change([profileId = std::move(profileId)](const Profiles& current) -> std::optional<Profiles> {
    // Judged on the list handed to the change, not on one read before the call. With profiles A
    // and B, deleting A leaves B; deleting B after that stops here. An unknown id in a longer list
    // still returns a list, just unchanged.
    if (current.size() <= 1) return std::nullopt;
    Profiles next = current;
    next.removeIf([&profileId](const BrowserProfile& profile) { return profile.profileId == profileId; });
    return next;
  });
}

const foundation::Provider<std::shared_ptr<ProfileNotifier>> profileProvider(
    QStringLiteral("profileProvider"),
    [](foundation::Ref& ref) { return std::make_shared<ProfileNotifier>(ref.read(localStoreProvider)); });

const foundation::Provider<std::shared_ptr<ActiveProfileId>> activeProfileIdProvider(
    QStringLiteral("activeProfileIdProvider"), [](foundation::Ref&) {
      return std::make_shared<ActiveProfileId>(QString::fromLatin1(BrowserProfile::kDefaultId));
    });

}  // namespace varnel::app
