#pragma once

#include "foundation/preferences/preference_store.h"
#include "foundation/provider_container.h"
#include "foundation/subscription.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace varnel::security {

// What the store and its running changes share (defined with the store's code).
struct PopupPermissionsState;

// Web origins that may open pop-up windows without a user gesture: "always" entries saved in the
// preference file for regular tabs, and tab-only entries kept in memory for one tab. Private tabs
// neither use nor create saved entries.
//
// Every change runs after the initial load and after the changes asked for before it, and is applied to
// the latest saved list, so quick successive changes all land, in memory and on disk, in call order. A
// change that could not be written raises a StateError and leaves the saved list as it was.
class PopupPermissions {
 public:
  static constexpr char kStorageKey[] = "varnel_popup_origins_v1";

  // `source` gives the preference store; by default the user's shared one. Loading starts at once.
  explicit PopupPermissions(foundation::PreferenceStore::Source source = {});
  ~PopupPermissions();
  PopupPermissions(const PopupPermissions&) = delete;
  PopupPermissions& operator=(const PopupPermissions&) = delete;

  // "scheme://host[:port]" of an address the navigation policy accepts (the port only when it is not
  // the scheme's default); nothing for any other address.
  static std::optional<QString> origin(const QString& url);

  // Whether the page shown in the tab may open pop-ups.
  bool allows(const QString& tabId, const QString& pageUrl, bool isPrivate) const;
  // Saved origins (regular tabs only) followed by the tab's own.
  QStringList originsFor(const QString& tabId, bool isPrivate) const;

  // Remembers the page's origin: for the tab only, or (remember, regular tab) saved for good. An address
  // without an origin changes nothing. Raises "Popup permission could not be saved." when the write fails.
  QCoro::Task<> allow(QString tabId, QString pageUrl, bool isPrivate, bool remember);
  // Removes an origin text as listed by saved() from the saved list and from every tab.
  QCoro::Task<> revoke(QString origin);
  // Forgets every saved and tab-only origin and removes the stored key.
  QCoro::Task<> clear();
  // Drops the tab's own origins; nobody is told.
  void closeTab(const QString& tabId);

  // The saved origins in load order, then order of addition.
  QStringList saved() const;
  // Completes when the stored list has been read; raises the load's failure, as do later changes.
  QCoro::Task<> ready() const;

  [[nodiscard]] foundation::Subscription listen(std::function<void()> listener);
  void dispose();

 private:
  std::shared_ptr<PopupPermissionsState> state_;
};

// One store per provider container, created (and starting its load) on first read.
extern const foundation::Provider<std::shared_ptr<PopupPermissions>> popupPermissionsProvider;

}  // namespace varnel::security
